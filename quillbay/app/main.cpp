/*
 * Starts the application on an optional script path from the first argument. Every std::exception,
 * including the kit's installation error, ends in a critical log message and exit code -1.
 */
#include <QApplication>
#include <QMessageLogger>
#include <chrono>
#include <exception>
#include <thread>

#include "MainWindow.h"
#include "installation.h"
#include "path_text.h"
#include "zrb/ui/qml_registration.h"

int main(int argc, char* argv[]) {
    try {
        // Comes before QApplication is built, so the plugins loaded during its construction
        // already come from the kit's Qt.
        QCoreApplication::addLibraryPath(Quillbay::ToQString(Quillbay::QtFolder("plugins")));

        QApplication app(argc, argv);
        Zrb::UI::RegisterQmlTypes();
        QString script;
        if (argc > 1) {
            script = QString::fromLocal8Bit(argv[1]);
            // A reloaded instance lets the one that started it exit first.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        Quillbay::MainWindow window(script);
        return QApplication::exec();
    } catch (const std::exception& e) {
        QMessageLogger().critical("%s", e.what());
        return -1;
    }
}
