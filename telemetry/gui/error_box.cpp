/*
 * Shows a failure to the user in a blocking message box built from the given text.
 */
#include "signeta/error_box.h"

#include <QMessageBox>

namespace Signeta {

void showErrorBox(const QString& message, QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QStringLiteral("Error"));
    box.setText(QStringLiteral("ERROR - ") + message);
    box.setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Recomputes the size once the text is set.
    box.adjustSize();
    box.exec();
}

}  // namespace Signeta
