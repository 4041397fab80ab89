/*
 * Routes save-file prompts through a replaceable function. When one is set with setSaveFileDialog
 * it answers instead of the Qt dialog; setting an empty one brings the Qt dialog back.
 */
#include "signeta/SaveFileDialog.h"

#include <QFileDialog>

namespace Signeta {
namespace {
SaveFileDialog& replacement() {
    static SaveFileDialog dialog;
    return dialog;
}
}  // namespace

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& startPath,
                        const QString& filter) {
    if (replacement()) {
        return replacement()(parent, caption, startPath, filter);
    }
    return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

void setSaveFileDialog(SaveFileDialog dialog) {
    replacement() = std::move(dialog);
}

}  // namespace Signeta
