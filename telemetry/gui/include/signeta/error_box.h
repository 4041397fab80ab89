#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace Signeta {

// The modal box every failure of the window ends in: critical icon, title
// "Error", the message after "ERROR - ".
void showErrorBox(const QString& message, QWidget* parent = nullptr);

// Runs a reaction and shows what it throws in the error box. Exceptions must
// not leave a slot: Qt's event loop is not exception safe.
template <typename Reaction>
bool reportErrors(QWidget* parent, Reaction&& reaction) {
    try {
        reaction();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(QString::fromLocal8Bit(e.what()), parent);
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error."), parent);
    }
    return false;
}

}  // namespace Signeta
