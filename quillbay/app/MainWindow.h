// The script lab's main window: the workspace's QML in the central area,
// the actions in menus and a toolbar, and the script engine behind them.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace Quillbay {

class ScriptEngine;

// The questions the actions ask and the programs they start; replaceable
// so that tests answer them.
struct Dialogs {
    // Empty when cancelled.
    std::function<QString(QWidget* parent)> createScriptPath;
    std::function<QString(QWidget* parent)> openScriptPath;
    std::function<bool(QWidget* parent)> confirmOverwrite;
    std::function<void(const QString& script)> openWorkspace;
    // A new instance of this program on the script; false when none started.
    std::function<bool(const QString& script)> restart;
};

// The program's own: file dialogs, a question box, the code editor and
// this program.
Dialogs StandardDialogs();

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Loads the script when the path is not empty. Shown at once, unless
    // the script runs as a demo: then only its full-screen view shows.
    explicit MainWindow(const QString& scriptPath, Dialogs dialogs = StandardDialogs());
    ~MainWindow() override;

    ScriptEngine& Engine() const { return *engine_; }
    const Dialogs& UsedDialogs() const { return dialogs_; }
    // The view of the workspace's QML: the central widget, or a full-screen
    // window of its own in demo mode (null once that is closed).
    QWidget* View() const { return view_; }
    void SetView(QWidget* view) { view_ = view; }

private:
    Dialogs dialogs_;
    QPointer<QWidget> view_;
    // Last: destroying it stops acquisition, whose callbacks reach the
    // model and the actions.
    std::unique_ptr<ScriptEngine> engine_;
};

}  // namespace Quillbay
