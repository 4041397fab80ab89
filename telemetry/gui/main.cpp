/*
 * Starts the Signeta window, refusing to start without the ZRB installation folder, whose
 * qt/plugins folder Qt then searches for plugins.
 */
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <cstdlib>
#include <stdexcept>

#include "signeta/MainWindow.h"

int main(int argc, char* argv[]) {
    try {
        const char* installation = std::getenv("ZRB");
        if (installation == nullptr || *installation == '\0') {
            throw std::runtime_error("ZRB environment not set");
        }
        // Added before QApplication exists, because the platform plugin is loaded while
        // QApplication is constructed.
        QCoreApplication::addLibraryPath(
            QDir(QString::fromLocal8Bit(installation)).filePath(QStringLiteral("qt/plugins")));

        QApplication app(argc, argv);
        Signeta::MainWindow window;
        window.show();
        return QApplication::exec();
    } catch (const std::runtime_error& e) {
        qDebug().noquote() << e.what();
        return -1;
    }
}
