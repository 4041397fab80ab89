#pragma once

#include <QObject>

class QTabWidget;

namespace Signeta {

// Watches the tab bar of the main window: a right click on a tab offers the
// menu that enables or disables the components tab.
class TabBarEventFilter : public QObject {
public:
    explicit TabBarEventFilter(QTabWidget* tabs, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* tabs;  // not owned
};

}  // namespace Signeta
