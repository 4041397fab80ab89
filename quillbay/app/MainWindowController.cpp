/*
 * Every trigger below calls into the engine set by SetEngine, which must come before any of them.
 * Failures go only to the critical log, and successes go to the status bar for kStatusMs. Before
 * each snap or acquisition start, the model gets adjustCount(0). view_ is a QPointer, so after a
 * demo's full-screen view is closed and deleted, ShowQml and EnterDemo find it null and do
 * nothing. OnState is the one place that copies the engine's flags, script path and acquisition
 * state into the widgets and the model.
 */
#include "MainWindowController.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScreen>
#include <QStatusBar>
#include <utility>

#include "CreateActions.h"
#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "path_text.h"
#include "quillbay/script_engine.h"
#include "workspace.h"

namespace Quillbay {

namespace fs = std::filesystem;

namespace {

// Status texts of the actions vanish after 5000 ms; the acquisition failure's text is shown
// without a timeout and stays until the next message.
constexpr int kStatusMs = 5000;

void LogCritical(const std::string& message) {
    // The text is passed as an argument to "%s", so a '%' inside a message is printed as it is and
    // not read as a format.
    QMessageLogger().critical("%s", message.c_str());
}

}  // namespace

MainWindowController::MainWindowController(MainWindow& window, ProcessingResultModel& model,
                                           QQuickWidget& view, Actions actions, QLabel& scriptLabel)
    : QObject(&window),
      window_(window),
      model_(model),
      view_(&view),
      actions_(actions),
      scriptLabel_(scriptLabel) {}

void MainWindowController::OnState(const ScriptEngine& engine) {
    const ActionFlags& flags = engine.Actions();
    // The order matches ActionId from kSingleImage to kOpenWorkspace, so entry i enables
    // actions_[i]. Exit, at index 7, is outside the seven entries and is never disabled here.
    const std::array<bool, 7> enabled = {flags.singleImage,  flags.start,        flags.stop,
                                         flags.reload,       flags.createScript, flags.openScript,
                                         flags.openWorkspace};
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        actions_[i]->setEnabled(enabled[i]);
    }
    // The label shows only the file name and its tooltip the full path; with no script loaded,
    // both are the texts of an empty path.
    scriptLabel_.setText(ToQString(engine.ScriptPath().filename()));
    scriptLabel_.setToolTip(ToQString(engine.ScriptPath()));
    model_.setAcquisitionActive(engine.AcquisitionActive());
}

void MainWindowController::OnAcquisitionFailure(const Error& error) {
    // Queued on this object, the lambda runs later on the controller's thread, whatever thread
    // reported the failure. The message is copied into the lambda, so the Error need not outlive
    // this call.
    QMetaObject::invokeMethod(
        this,
        [this, message = QString::fromStdString(error.message)] {
            // Stopped or restarted meanwhile: nothing of this run is left to end.
            if (engine_->EndFailedAcquisition()) {
                window_.statusBar()->showMessage(message);
            }
        },
        Qt::QueuedConnection);
}

void MainWindowController::ShowQml() {
    // Null once the demo's full-screen view has been closed, because WA_DeleteOnClose deleted it.
    if (!view_) {
        return;
    }
    const fs::path folder = engine_->ScriptPath().parent_path();
    // The workspace's own qml folder becomes an import path only when it is a directory, so its
    // QML can import its own modules.
    if (IsWorkspaceEntry(folder / "qml", fs::file_type::directory)) {
        view_->engine()->addImportPath(ToQString(folder / "qml"));
    }
    // WorkspaceQml picks the QML for the mode: a workspace file such as qml/Display.qml when
    // present, else the built-in qrc one; the demo mode gets Demo.qml.
    view_->setSource(WorkspaceQml(folder, engine_->IsDemo()));
}

void MainWindowController::EnterDemo() {
    if (!view_) {
        return;
    }
    // QML's quit, for example on Escape or Q in a demo, ends the whole application.
    // UniqueConnection keeps a second EnterDemo from connecting it twice.
    QObject::connect(view_->engine(), &QQmlEngine::quit, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::UniqueConnection);
    // setParent also resets the window flags, so Qt::Window has to be set after it to make the
    // view a top-level window.
    view_->setParent(nullptr);
    view_->setWindowFlags(Qt::Window);
    // Closing the view deletes it; QPointer then turns view_ and the window's view to null.
    view_->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window manager full screen alone leaves the size as is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        view_->setGeometry(screen->geometry());
    }
    view_->showFullScreen();
    model_.adjustCount(0);
    // A failed start is only logged; the view stays full screen without acquisition.
    if (auto started = engine_->StartAcquisition(); !started) {
        LogCritical(started.error().message);
    } else {
        window_.statusBar()->showMessage(QStringLiteral("Script loaded & started..."), kStatusMs);
    }
}

void MainWindowController::SingleImageTriggered() {
    model_.adjustCount(0);
    if (auto snapped = engine_->Snap(); !snapped) {
        LogCritical(snapped.error().message);
        return;
    }
    window_.statusBar()->showMessage(QStringLiteral("Acquired single image..."), kStatusMs);
}

void MainWindowController::StartTriggered() {
    model_.adjustCount(0);
    if (auto started = engine_->StartAcquisition(); !started) {
        LogCritical(started.error().message);
        return;
    }
    window_.statusBar()->showMessage(QStringLiteral("Acquisition started..."), kStatusMs);
}

void MainWindowController::StopTriggered() {
    // The stop has no result to check, so the status text always follows.
    engine_->StopAcquisition();
    window_.statusBar()->showMessage(QStringLiteral("Acquisition stopped..."), kStatusMs);
}

void MainWindowController::ReloadTriggered() {
    const QString script = ToQString(engine_->ScriptPath());
    // Quits only when restart reports a started instance; otherwise this instance keeps running in
    // its current state and logs the failure.
    if (!window_.UsedDialogs().restart(script)) {
        LogCritical("failed to restart the application with " + script.toStdString());
        return;
    }
    // The new instance waits one second in main, so this one can exit first.
    QCoreApplication::quit();
}

void MainWindowController::CreateScriptTriggered() {
    const Dialogs& dialogs = window_.UsedDialogs();
    const QString script = dialogs.createScriptPath(&window_);
    if (script.isEmpty()) {
        return;
    }
    // WriteWorkspace calls the lambda only when it needs an answer about overwriting. An error
    // means the write failed; a false value means the user declined.
    const auto written = WriteWorkspace(script, [&] { return dialogs.confirmOverwrite(&window_); });
    if (!written) {
        LogCritical(written.error().message);
        return;
    }
    // Overwrite declined: nothing was written and the current script stays loaded.
    if (!written.value()) {
        return;
    }
    LoadAndShow(script, QStringLiteral("Script created & loaded..."));
}

void MainWindowController::OpenScriptTriggered() {
    const QString script = window_.UsedDialogs().openScriptPath(&window_);
    if (!script.isEmpty()) {
        LoadAndShow(script, QStringLiteral("Script loaded..."));
    }
}

void MainWindowController::OpenWorkspaceTriggered() {
    window_.UsedDialogs().openWorkspace(ToQString(engine_->ScriptPath()));
}

void MainWindowController::LoadAtStart(const QString& script) {
    // On failure, nothing is shown and the view keeps its source.
    if (auto loaded = engine_->LoadScript(ToPath(script)); !loaded) {
        LogCritical(loaded.error().message);
        return;
    }
    ShowQml();
}

// A script loaded from the window: its QML, and a demo takes the view out
// of the window to go full screen at once.
void MainWindowController::LoadAndShow(const QString& script, const QString& status) {
    // A failed load leaves the earlier state in place, and the actions still work, so another
    // script can be opened.
    if (auto loaded = engine_->LoadScript(ToPath(script)); !loaded) {
        LogCritical(loaded.error().message);
        return;
    }
    ShowQml();
    window_.statusBar()->showMessage(status, kStatusMs);
    if (!engine_->IsDemo()) {
        return;
    }
    // takeCentralWidget gives up the window's ownership of the view without deleting it. EnterDemo
    // then reparents the view to null, and the hidden window leaves only the full-screen view on
    // screen.
    window_.takeCentralWidget();
    window_.hide();
    EnterDemo();
}

}  // namespace Quillbay
