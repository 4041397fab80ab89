/*
 * Supplies the Qt implementations of the dialog callables, and builds the main window, which gets
 * its content from CreateActions and keeps the returned script engine. The window takes the
 * dialogs as a set of callables, so StandardDialogs is one possible source of them. A demo script
 * given at start keeps the window itself hidden.
 */
#include "MainWindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QStatusBar>

#include "CreateActions.h"
#include "path_text.h"
#include "workspace.h"

namespace Quillbay {

Dialogs StandardDialogs() {
    Dialogs dialogs;
    dialogs.createScriptPath = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Create Script"),
                                            QStringLiteral("zrb_vision_app.py"),
                                            QStringLiteral("Python Files (*.py)"));
    };
    dialogs.openScriptPath = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open Script"), QString(),
                                            QStringLiteral("Python Files (*.py)"));
    };
    // Only an explicit Yes confirms; every other answer declines the overwrite.
    dialogs.confirmOverwrite = [](QWidget* parent) {
        return QMessageBox::question(parent, QStringLiteral("Directory Not Empty"),
                                     QStringLiteral("The folder is not empty. Overwrite existing "
                                                    "files?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    dialogs.openWorkspace = [](const QString& script) {
        if (auto opened = OpenWorkspace(ToPath(script)); !opened) {
            QMessageLogger().critical("%s", opened.error().message.c_str());
        }
    };
    dialogs.restart = [](const QString& script) {
        // A detached copy of this executable is launched with the script as its only argument. The
        // result tells whether the launch succeeded.
        return QProcess::startDetached(QCoreApplication::applicationFilePath(), {script});
    };
    return dialogs;
}

MainWindow::MainWindow(const QString& scriptPath, Dialogs dialogs)
    : QMainWindow(nullptr), dialogs_(std::move(dialogs)) {
    setWindowIcon(QIcon(QStringLiteral(":/Quillbay.png")));
    setWindowTitle(QStringLiteral("Quillbay"));
    // CreateActions runs in the body because it uses the constructed QMainWindow base and
    // dialogs_.
    engine_ = CreateActions(*this, scriptPath);
    statusBar()->showMessage(QStringLiteral("Ready"), 5000);
    resize(800, 600);
    // Without a script, IsDemo is not consulted and the window is always shown.
    if (scriptPath.isEmpty() || !engine_->IsDemo()) {
        show();
    }
}

MainWindow::~MainWindow() {
    // The engine is destroyed first, while the controller and model that its callbacks point to
    // still exist.
    engine_.reset();
    // The view goes before the model its QML reads, and the demo's
    // full-screen view belongs to no window at all.
    std::unique_ptr<QWidget> view(view_.data());
}

}  // namespace Quillbay
