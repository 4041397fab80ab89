/*
 * Builds the main window's actions from a fixed table and adds them to menus and a toolbar. It
 * creates a QQuickWidget that exposes a ProcessingResultModel to QML. A MainWindowController ties
 * all of this to a new ScriptEngine. CreateActions orders the steps: the view and model first,
 * then the actions, menus and the toolbar whose label the controller needs, then the engine with
 * callbacks into the controller and model, then the action connections, and last the script load.
 * The model is parented to the window, the view is handed to window.SetView, and only the engine
 * is returned to the caller.
 */
#include "CreateActions.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QToolBar>
#include <iostream>

#include "MainWindow.h"
#include "MainWindowController.h"
#include "ProcessingResultModel.h"
#include "installation.h"
#include "path_text.h"

namespace Quillbay {

namespace fs = std::filesystem;

namespace {

// A row of the action table holds Latin-1 text, an optional resource icon and an optional
// description; a null pointer means none.
struct ActionDefinition {
    const char* text;
    const char* icon;
    const char* description;
};

// MakeActions looks up rows by ActionId as an index, so the row order has to follow the ActionId
// values.
constexpr std::array<ActionDefinition, kActionCount> kActions = {{
    {"Acquire Single Image", ":/snap.png",
     "starts the acquisition waits for exactly one image and stops the acquisition again."},
    {"Start Acquisition", ":/grabStart.png", "starts continuous image acquisition."},
    {"Stop Acquisition", ":/grabStop.png", "stops continuous image acquisition."},
    {"Reload Application", ":/reload.png", "reloads the application with the current script."},
    {"Create Script", nullptr, "create a new empty script to start with."},
    {"Open Script", nullptr, "load an existing script."},
    {"Open Workspace", nullptr, "show the current script in the file explorer."},
    {"Exit", nullptr, nullptr},
}};

Actions MakeActions(MainWindow& window) {
    Actions actions{};
    for (std::size_t id = 0; id < actions.size(); ++id) {
        const ActionDefinition& definition = kActions[id];
        // Each action is parented to the window, which deletes it. The Actions array only points
        // at them.
        auto* action = new QAction(QString::fromLatin1(definition.text), &window);
        if (definition.icon) {
            action->setIcon(QIcon(QString::fromLatin1(definition.icon)));
        }
        if (definition.description) {
            // The tooltip joins text and description, e.g. "Stop Acquisition: stops continuous
            // image acquisition.". Exit gets no tooltip.
            action->setToolTip(QString::fromLatin1(definition.text) + ": " +
                               QString::fromLatin1(definition.description));
        }
        actions[id] = action;
    }
    return actions;
}

void AddMenus(MainWindow& window, const Actions& actions) {
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(actions[kCreateScript]);
    file->addAction(actions[kOpenScript]);
    file->addAction(actions[kReload]);
    file->addSeparator();
    file->addSeparator();
    file->addAction(actions[kExit]);
    window.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(actions[kOpenWorkspace]);
    QMenu* run = window.menuBar()->addMenu(QStringLiteral("Run"));
    run->addAction(actions[kSingleImage]);
    run->addAction(actions[kStart]);
    run->addAction(actions[kStop]);
}

// The toolbar "Main", ending in the label that names the current script.
QLabel& AddToolbar(MainWindow& window, const Actions& actions) {
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    // QMainWindow's saveState and restoreState find toolbars by object name.
    toolbar->setObjectName(QStringLiteral("Main"));
    toolbar->addAction(actions[kSingleImage]);
    toolbar->addAction(actions[kStart]);
    toolbar->addAction(actions[kStop]);
    toolbar->addSeparator();
    toolbar->addAction(actions[kReload]);
    toolbar->addSeparator();
    auto* label = new QLabel(toolbar);
    label->setObjectName(QStringLiteral("scriptLabel"));
    toolbar->addWidget(label);
    return *label;
}

void ConnectActions(MainWindow& window, const Actions& actions, MainWindowController& controller) {
    // The controller is the connection's context, so the connections end if the controller is
    // destroyed before the actions.
    const auto connect = [&](ActionId id, void (MainWindowController::*handler)()) {
        QObject::connect(actions[id], &QAction::triggered, &controller, handler);
    };
    connect(kSingleImage, &MainWindowController::SingleImageTriggered);
    connect(kStart, &MainWindowController::StartTriggered);
    connect(kStop, &MainWindowController::StopTriggered);
    connect(kReload, &MainWindowController::ReloadTriggered);
    connect(kCreateScript, &MainWindowController::CreateScriptTriggered);
    connect(kOpenScript, &MainWindowController::OpenScriptTriggered);
    connect(kOpenWorkspace, &MainWindowController::OpenWorkspaceTriggered);
    // Exit bypasses the controller and closes the window directly.
    QObject::connect(actions[kExit], &QAction::triggered, &window, &QWidget::close);
}

}  // namespace

QUrl WorkspaceQml(const fs::path& scriptFolder, bool demo) {
    // For example, with demo set and folder /w, the file /w/qml/Demo.qml is used when it is a
    // regular file; otherwise qrc:/Demo.qml is used.
    const char* name = demo ? "Demo.qml" : "Display.qml";
    const fs::path file = scriptFolder / "qml" / name;
    if (IsWorkspaceEntry(file, fs::file_type::regular)) {
        return QUrl::fromLocalFile(ToQString(file));
    }
    return QUrl(QStringLiteral("qrc:/") + name);
}

bool IsWorkspaceEntry(const fs::path& path, fs::file_type type) {
    std::error_code error;
    // The error_code overload of status does not throw. A missing file, or a path through
    // something that is not a directory, is the ordinary "absent" case and is not logged.
    const fs::file_status status = fs::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory) {
        QMessageLogger().critical("cannot read %s: %s", path.string().c_str(),
                                  error.message().c_str());
    }
    // Any error, logged or not, gives false. So does an entry of another type, such as a directory
    // where a regular file is asked for.
    return !error && status.type() == type;
}

std::unique_ptr<ScriptEngine> CreateActions(MainWindow& window, const QString& scriptPath) {
    auto* model = new ProcessingResultModel(&window);
    // The view is created without a parent. The window takes it through SetView and deletes it in
    // its destructor.
    auto* view = new QQuickWidget();
    view->engine()->addImportPath(ToQString(QtFolder("qml")));
    // The model is registered before any QML is loaded, so the QML can bind to
    // processingResultModel from its first evaluation.
    view->rootContext()->setContextProperty(QStringLiteral("processingResultModel"), model);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    window.SetView(view);

    const Actions actions = MakeActions(window);
    AddMenus(window, actions);
    QLabel& scriptLabel = AddToolbar(window, actions);
    auto* controller = new MainWindowController(window, *model, *view, actions, scriptLabel);

    auto engine = std::make_unique<ScriptEngine>(
        [controller](const ScriptEngine& changed) { controller->OnState(changed); });
    controller->SetEngine(*engine);
    // It is called once by hand so that the controller reflects the new engine's initial state.
    controller->OnState(*engine);
    engine->SetErrorCallback(
        [](const Error& error) { QMessageLogger().critical("%s", error.message.c_str()); });
    engine->SetFailureCallback(
        [controller](const Error& error) { controller->OnAcquisitionFailure(error); });
    engine->SetResultCallback([model](const std::shared_ptr<const ProcessingResult>& result) {
        model->update({result});
        std::cout << "new result" << std::endl;
    });
    // Actions are connected only after SetEngine, so a trigger never reaches a controller that has
    // no engine.
    ConnectActions(window, actions, *controller);

    if (!scriptPath.isEmpty()) {
        controller->LoadAtStart(scriptPath);
    }
    // IsDemo is checked only when a script was given. In demo mode the controller takes the view
    // through EnterDemo; otherwise the view becomes the central widget.
    if (!scriptPath.isEmpty() && engine->IsDemo()) {
        controller->EnterDemo();
    } else {
        window.setCentralWidget(view);
    }
    return engine;
}

}  // namespace Quillbay
