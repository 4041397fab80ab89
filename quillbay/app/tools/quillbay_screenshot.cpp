// Renders Quillbay under a real display for a visual check:
//   quillbay_screenshot SCRIPT DEMO_SCRIPT OUTPUT_FOLDER
// writes single.png (SCRIPT after Acquire Single Image), running.png (during continuous
// acquisition, with the frame rate in the information bar) and demo.png (DEMO_SCRIPT in demo mode,
// full screen). Run it with pyenv's Python first on PATH, as the program finds Python the same way.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "MainWindow.h"
#include "test_support/screenshot.h"
#include "zrb/ui/qml_registration.h"

namespace {

void trigger(const QMainWindow& window, const char* text) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QLatin1String(text)) {
            action->trigger();
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillbay_screenshot SCRIPT DEMO_SCRIPT OUTPUT_FOLDER\n");
        return 2;
    }
    Zrb::UI::RegisterQmlTypes();
    // Loading a script makes its folder the current one: every path given
    // is taken from where the tool started.
    const auto absolute = [](const char* argument) {
        return QFileInfo(QString::fromLocal8Bit(argument)).absoluteFilePath();
    };
    const QString script = absolute(argv[1]);
    const QString demoScript = absolute(argv[2]);
    const QDir folder(absolute(argv[3]));
    folder.mkpath(QStringLiteral("."));
    bool saved = true;
    {
        Quillbay::MainWindow window(script);
        window.resize(1000, 640);
        QTest::qWait(500);
        trigger(window, "Acquire Single Image");
        QTest::qWait(800);
        saved &= TestSupport::saveScreenshot(window, folder, "single.png");
        trigger(window, "Start Acquisition");
        QTest::qWait(2500);
        saved &= TestSupport::saveScreenshot(window, folder, "running.png");
        trigger(window, "Stop Acquisition");
        QTest::qWait(200);
    }
    {
        Quillbay::MainWindow window(demoScript);
        QTest::qWait(2500);
        if (QWidget* view = window.View()) {
            saved &= TestSupport::saveScreenshot(*view, folder, "demo.png");
        }
    }
    return saved ? 0 : 1;
}
