/*
 * Event filter for a tab bar that opens a context menu on a right click over any tab. The menu's
 * one checkable entry shows and sets whether the tab at index 1 of the given tab widget is
 * enabled.
 */
#include "signeta/TabBarEventFilter.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

namespace Signeta {

TabBarEventFilter::TabBarEventFilter(QTabWidget* tabs, QObject* parent)
    : QObject(parent), tabs(tabs) {}

bool TabBarEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            auto* bar = qobject_cast<QTabBar*>(watched);
            if (bar == nullptr) {
                return false;
            }
            // tabAt gives -1 over the bar's empty area, where the press is passed on unhandled.
            if (bar->tabAt(mouse->pos()) >= 0) {
                QMenu menu(bar);
                QAction* action =
                    menu.addAction(QStringLiteral("Enable/Disable Components (Advanced)"));
                action->setCheckable(true);
                action->setChecked(tabs->isTabEnabled(1));
                QTabWidget* target = tabs;
                QObject::connect(action, &QAction::triggered,
                                 [target](bool checked) { target->setTabEnabled(1, checked); });
                menu.exec(mouse->globalPos());
                // Returning true keeps the press from reaching the tab bar.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace Signeta
