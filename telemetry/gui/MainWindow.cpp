/*
 * Builds the main window: a central widget holding a two-tab widget for module settings and
 * collector components, above a row of telemetry buttons, with a right-click filter on the tab
 * bar. All construction runs inside reportErrors, so a failure while building is handed to it
 * instead of escaping the constructor.
 */
#include "signeta/MainWindow.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "signeta/TabBarEventFilter.h"
#include "signeta/TabComponents.h"
#include "signeta/TabModules.h"
#include "signeta/TelemetryButtons.h"
#include "signeta/error_box.h"

namespace Signeta {

MainWindow::MainWindow() {
    setWindowIcon(QIcon(QStringLiteral(":/Signeta.png")));
    setWindowTitle(QStringLiteral("Signeta"));

    reportErrors(this, [this] {
        auto* central = new QWidget(this);
        central->setObjectName(QStringLiteral("central"));
        auto* layout = new QVBoxLayout(central);
        setCentralWidget(central);

        auto* tabs = new QTabWidget(central);
        tabs->setObjectName(QStringLiteral("tabs"));
        auto* modules = new TabModules(tabs);
        tabs->addTab(modules, QStringLiteral("Modules"));
        // The three build steps run in this order because each appends to the tab's vertical
        // layout, top to bottom.
        modules->buildSpecializationRow();
        modules->buildTable();
        modules->buildExportFileRows();
        tabs->addTab(new TabComponents(tabs), QStringLiteral("OTelCol Components"));
        layout->addWidget(tabs);

        tabs->setTabToolTip(
            0, QStringLiteral("Log/Trace source module configuration and specialization"));
        tabs->setTabToolTip(1, QStringLiteral("Configuration for zrotelcol (advanced)"));
        // The components tab starts disabled; the tab bar's context menu can switch it on.
        tabs->setTabEnabled(1, false);

        tabs->tabBar()->installEventFilter(new TabBarEventFilter(tabs, tabs));

        layout->addWidget(new TelemetryButtons(central));

        // adjustSize first fits the window to its contents; the resize then adds 50 by 30 pixels
        // of room.
        adjustSize();
        resize(width() + 50, height() + 30);
    });
}

}  // namespace Signeta
