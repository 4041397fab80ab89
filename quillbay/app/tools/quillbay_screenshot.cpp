// Renders Quillbay under a real display for a visual check:
//   quillbay_screenshot SCRIPT DEMO_SCRIPT OUTPUT_FOLDER
// writes single.png (SCRIPT after Acquire Single Image), running.png (during continuous
// acquisition, with the frame rate in the information bar) and demo.png (DEMO_SCRIPT in demo mode,
// full screen). Run it with pyenv's Python first on PATH, as the program finds Python the same way.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQuickWidget>
#include <QThread>
#include <cstdio>

#include "MainWindow.h"
#include "zrb/ui/qml_registration.h"

namespace {

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool save(QWidget& widget, const QDir& folder, const char* name) {
    const QString file = folder.filePath(QString::fromLatin1(name));
    // A top-level Qt Quick view renders into its own frame buffer.
    auto* quick = qobject_cast<QQuickWidget*>(&widget);
    const QImage image =
        quick && quick->isWindow() ? quick->grabFramebuffer() : widget.grab().toImage();
    if (!image.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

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
    const QDir folder(QString::fromLocal8Bit(argv[3]));
    folder.mkpath(QStringLiteral("."));
    bool saved = true;
    {
        Quillbay::MainWindow window(QString::fromLocal8Bit(argv[1]));
        window.resize(1000, 640);
        settle(500);
        trigger(window, "Acquire Single Image");
        settle(800);
        saved &= save(window, folder, "single.png");
        trigger(window, "Start Acquisition");
        settle(2500);
        saved &= save(window, folder, "running.png");
        trigger(window, "Stop Acquisition");
        settle(200);
    }
    {
        Quillbay::MainWindow window(QString::fromLocal8Bit(argv[2]));
        settle(2500);
        if (QWidget* view = window.View()) {
            saved &= save(*view, folder, "demo.png");
        }
    }
    return saved ? 0 : 1;
}
