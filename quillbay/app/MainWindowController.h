// The main window's controller: it runs the actions the user triggers on
// the script engine, keeps the actions, the script label and the result
// model in step with the engine's state, shows the workspace's QML and
// reports every failure as a critical log message.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>

#include "quillbay/outcome.h"

class QAction;
class QLabel;
class QQuickWidget;

namespace Quillbay {

class MainWindow;
class ProcessingResultModel;
class ScriptEngine;

// The window's actions, in the order of the engine's flags, then Exit.
enum ActionId {
    kSingleImage,
    kStart,
    kStop,
    kReload,
    kCreateScript,
    kOpenScript,
    kOpenWorkspace,
    kExit,
    kActionCount
};

using Actions = std::array<QAction*, kActionCount>;

class MainWindowController : public QObject {
    Q_OBJECT

public:
    // A child of the window; the engine, set next, goes before it.
    MainWindowController(MainWindow& window, ProcessingResultModel& model, QQuickWidget& view,
                         Actions actions, QLabel& scriptLabel);

    void SetEngine(ScriptEngine& engine) { engine_ = &engine; }

    // After every change of the engine's state.
    void OnState(const ScriptEngine& engine);
    // From any thread: a failure has ended the engine's acquisition run
    // (the engine's error callback has logged it). Acquisition ends on the
    // GUI thread as Stop ends it, and the status bar tells why.
    void OnAcquisitionFailure(const Error& error);

    // At start: no status text, and the view stays where it is.
    void LoadAtStart(const QString& script);
    // The view becomes a full-screen window of its own and acquisition
    // starts.
    void EnterDemo();

    void SingleImageTriggered();
    void StartTriggered();
    void StopTriggered();
    void ReloadTriggered();
    void CreateScriptTriggered();
    void OpenScriptTriggered();
    void OpenWorkspaceTriggered();

private:
    void ShowQml();
    void LoadAndShow(const QString& script, const QString& status);

    MainWindow& window_;
    ProcessingResultModel& model_;
    QPointer<QQuickWidget> view_;
    Actions actions_;
    QLabel& scriptLabel_;
    ScriptEngine* engine_ = nullptr;
};

}  // namespace Quillbay
