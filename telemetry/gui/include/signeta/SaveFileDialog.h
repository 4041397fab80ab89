#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace Signeta {

using SaveFileDialog = std::function<QString(QWidget* parent, const QString& caption,
                                             const QString& startPath, const QString& filter)>;

// Asks for a file to write to; Qt's own dialog unless a replacement is set.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter);

// Replaces the dialog (tests answer without a user); an empty function
// restores Qt's dialog.
void setSaveFileDialog(SaveFileDialog dialog);

}  // namespace Signeta
