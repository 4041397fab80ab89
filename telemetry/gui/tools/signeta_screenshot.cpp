// Renders the Signeta window under a real display for a visual check:
//   signeta_screenshot OUTPUT_FOLDER
// writes modules.png (modules tab with specialisations), collector.png
// (after Start, with the collector's output) and components.png. Uses the
// environment's ZRB and ZRBDATA like the program.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

#include "signeta/MainWindow.h"
#include "test_support/screenshot.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: signeta_screenshot OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));

    Signeta::MainWindow window;
    window.show();
    QTest::qWait(300);

    if (auto* specialization =
            window.findChild<QComboBox*>(QStringLiteral("specializationCombo"))) {
        for (const char* name : {"ZRCDriver", "ModElm", "libCustom"}) {
            emit specialization->textActivated(QString::fromLatin1(name));
        }
    }
    QTest::qWait(200);
    bool ok = TestSupport::saveScreenshot(window, folder, "modules.png");

    if (auto* start = window.findChild<QPushButton*>(QStringLiteral("startButton"))) {
        start->click();
        QTest::qWait(1500);
        ok = TestSupport::saveScreenshot(window, folder, "collector.png") && ok;
        start->click();
    }

    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
        tabs && tabs->count() > 1) {
        tabs->setTabEnabled(1, true);
        tabs->setCurrentIndex(1);
        QTest::qWait(200);
        ok = TestSupport::saveScreenshot(window, folder, "components.png") && ok;
    }
    return ok ? 0 : 1;
}
