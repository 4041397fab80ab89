// What the programs' screenshot tools share: a picture of a widget as the
// screen shows it, written into a folder.
#pragma once

#include <QDir>
#include <QWidget>

namespace TestSupport {

// Writes the widget's picture to folder/name (a top-level Qt Quick view from
// its own frame buffer) and prints the file's path; false, with the reason
// on standard error, when the file cannot be written.
bool saveScreenshot(QWidget& widget, const QDir& folder, const char* name);

}  // namespace TestSupport
