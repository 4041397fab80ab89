// Renders the Signeta window under a real display for a visual check:
//   signeta_screenshot OUTPUT_FOLDER
// writes modules.png (modules tab with specialisations), collector.png
// (after Start, with the collector's output) and components.png. Uses the
// environment's ZRB and ZRBDATA like the program.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <cstdio>

#include "signeta/MainWindow.h"

namespace {

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool save(QWidget& window, const QDir& folder, const char* name) {
    const QString file = folder.filePath(QString::fromLatin1(name));
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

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
    settle(300);

    if (auto* specialization =
            window.findChild<QComboBox*>(QStringLiteral("specializationCombo"))) {
        for (const char* name : {"ZRCDriver", "ModElm", "libCustom"}) {
            emit specialization->textActivated(QString::fromLatin1(name));
        }
    }
    settle(200);
    bool ok = save(window, folder, "modules.png");

    if (auto* start = window.findChild<QPushButton*>(QStringLiteral("startButton"))) {
        start->click();
        settle(1500);
        ok = save(window, folder, "collector.png") && ok;
        start->click();
    }

    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
        tabs && tabs->count() > 1) {
        tabs->setTabEnabled(1, true);
        tabs->setCurrentIndex(1);
        settle(200);
        ok = save(window, folder, "components.png") && ok;
    }
    return ok ? 0 : 1;
}
