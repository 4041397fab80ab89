#include "CreateActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <array>
#include <iostream>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "installation.h"
#include "workspace.h"

namespace Quillbay {

namespace fs = std::filesystem;

namespace {

constexpr int kStatusMs = 5000;

fs::path toPath(const QString& path) {
    return fs::path(path.toStdU16String());
}

QString toQString(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

void logCritical(const std::string& message) {
    QMessageLogger().critical("%s", message.c_str());
}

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

struct ActionDefinition {
    const char* text;
    const char* icon;
    const char* description;
};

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

// What the action handlers share; lives as long as the window.
class Workbench {
public:
    Workbench(MainWindow& window, ProcessingResultModel& model, QQuickWidget& view)
        : window_(window), model_(model), view_(&view) {}

    void SetEngine(ScriptEngine& engine) { engine_ = &engine; }
    std::array<QAction*, kActionCount> actions{};
    QLabel* scriptLabel = nullptr;

    void OnState(const ScriptEngine& engine) {
        const ActionFlags& flags = engine.Actions();
        const std::array<bool, 7> enabled = {
            flags.singleImage,  flags.start,      flags.stop,         flags.reload,
            flags.createScript, flags.openScript, flags.openWorkspace};
        for (std::size_t i = 0; i < enabled.size(); ++i) {
            actions[i]->setEnabled(enabled[i]);
        }
        scriptLabel->setText(toQString(engine.ScriptPath().filename()));
        scriptLabel->setToolTip(toQString(engine.ScriptPath()));
        model_.setAcquisitionActive(engine.AcquisitionActive());
    }

    void ShowQml() {
        if (view_) {
            const fs::path folder = engine_->ScriptPath().parent_path();
            if (fs::is_directory(folder / "qml")) {
                view_->engine()->addImportPath(toQString(folder / "qml"));
            }
            view_->setSource(WorkspaceQml(folder, engine_->IsDemo()));
        }
    }

    // A script loaded from the window: its QML, and a demo takes the view
    // out of the window to go full screen at once.
    void Loaded(const QString& status) {
        ShowQml();
        window_.statusBar()->showMessage(status, kStatusMs);
        if (!engine_->IsDemo()) {
            return;
        }
        window_.takeCentralWidget();
        window_.hide();
        EnterDemo();
    }

    void EnterDemo() {
        if (!view_) {
            return;
        }
        QObject::connect(view_->engine(), &QQmlEngine::quit, QCoreApplication::instance(),
                         &QCoreApplication::quit, Qt::UniqueConnection);
        view_->setParent(nullptr);
        view_->setWindowFlags(Qt::Window);
        view_->setAttribute(Qt::WA_DeleteOnClose);
        // Without a window manager full screen alone leaves the size as is.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            view_->setGeometry(screen->geometry());
        }
        view_->showFullScreen();
        model_.adjustCount(0);
        if (auto started = engine_->StartAcquisition(); !started) {
            logCritical(started.error().message);
        } else {
            window_.statusBar()->showMessage(QStringLiteral("Script loaded & started..."),
                                             kStatusMs);
        }
    }

    void SingleImageTriggered() {
        model_.adjustCount(0);
        if (auto snapped = engine_->Snap(); !snapped) {
            logCritical(snapped.error().message);
            return;
        }
        window_.statusBar()->showMessage(QStringLiteral("Acquired single image..."), kStatusMs);
    }

    void StartTriggered() {
        model_.adjustCount(0);
        if (auto started = engine_->StartAcquisition(); !started) {
            logCritical(started.error().message);
            return;
        }
        window_.statusBar()->showMessage(QStringLiteral("Acquisition started..."), kStatusMs);
    }

    void StopTriggered() {
        engine_->StopAcquisition();
        window_.statusBar()->showMessage(QStringLiteral("Acquisition stopped..."), kStatusMs);
    }

    void ReloadTriggered() {
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                {toQString(engine_->ScriptPath())});
        QCoreApplication::quit();
    }

    void CreateScriptTriggered() {
        const Dialogs& dialogs = window_.UsedDialogs();
        const QString script = dialogs.createScriptPath(&window_);
        if (script.isEmpty()) {
            return;
        }
        const auto written =
            WriteWorkspace(script, [&] { return dialogs.confirmOverwrite(&window_); });
        if (!written) {
            logCritical(written.error().message);
            return;
        }
        if (!written.value()) {
            return;
        }
        LoadAndShow(script, QStringLiteral("Script created & loaded..."));
    }

    void OpenScriptTriggered() {
        const QString script = window_.UsedDialogs().openScriptPath(&window_);
        if (!script.isEmpty()) {
            LoadAndShow(script, QStringLiteral("Script loaded..."));
        }
    }

    void OpenWorkspaceTriggered() {
        window_.UsedDialogs().openWorkspace(toQString(engine_->ScriptPath()));
    }

    // At start: no status text and the view stays where it is.
    void LoadAtStart(const QString& script) {
        if (auto loaded = engine_->LoadScript(toPath(script)); !loaded) {
            logCritical(loaded.error().message);
            return;
        }
        ShowQml();
    }

private:
    void LoadAndShow(const QString& script, const QString& status) {
        if (auto loaded = engine_->LoadScript(toPath(script)); !loaded) {
            logCritical(loaded.error().message);
            return;
        }
        Loaded(status);
    }

    MainWindow& window_;
    ProcessingResultModel& model_;
    QPointer<QQuickWidget> view_;
    ScriptEngine* engine_ = nullptr;
};

}  // namespace

QUrl WorkspaceQml(const fs::path& scriptFolder, bool demo) {
    const char* name = demo ? "Demo.qml" : "Display.qml";
    const fs::path file = scriptFolder / "qml" / name;
    if (fs::is_regular_file(file)) {
        return QUrl::fromLocalFile(toQString(file));
    }
    return QUrl(QStringLiteral("qrc:/") + name);
}

std::unique_ptr<ScriptEngine> CreateActions(MainWindow& window, const QString& scriptPath) {
    auto* model = new ProcessingResultModel(&window);
    auto* view = new QQuickWidget();
    view->engine()->addImportPath(toQString(QtFolder("qml")));
    view->rootContext()->setContextProperty(QStringLiteral("processingResultModel"), model);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    window.SetView(view);

    // Shared by the actions' handlers and the engine's state callback.
    auto bench = std::make_shared<Workbench>(window, *model, *view);
    for (int id = 0; id < kActionCount; ++id) {
        const ActionDefinition& definition = kActions[static_cast<std::size_t>(id)];
        auto* action = new QAction(QString::fromLatin1(definition.text), &window);
        if (definition.icon) {
            action->setIcon(QIcon(QString::fromLatin1(definition.icon)));
        }
        if (definition.description) {
            action->setToolTip(QString::fromLatin1(definition.text) + ": " +
                               QString::fromLatin1(definition.description));
        }
        bench->actions[static_cast<std::size_t>(id)] = action;
    }
    const auto& actions = bench->actions;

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

    QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
    toolbar->setObjectName(QStringLiteral("Main"));
    toolbar->addAction(actions[kSingleImage]);
    toolbar->addAction(actions[kStart]);
    toolbar->addAction(actions[kStop]);
    toolbar->addSeparator();
    toolbar->addAction(actions[kReload]);
    toolbar->addSeparator();
    bench->scriptLabel = new QLabel(toolbar);
    bench->scriptLabel->setObjectName(QStringLiteral("scriptLabel"));
    toolbar->addWidget(bench->scriptLabel);

    auto engine = std::make_unique<ScriptEngine>(
        [bench](const ScriptEngine& changed) { bench->OnState(changed); });
    bench->SetEngine(*engine);
    bench->OnState(*engine);
    engine->SetErrorCallback([](const Error& error) { logCritical(error.message); });
    engine->SetResultCallback([model](const std::shared_ptr<const ProcessingResult>& result) {
        model->update({result});
        std::cout << "new result" << std::endl;
    });

    const auto connect = [&](ActionId id, void (Workbench::*handler)()) {
        QObject::connect(actions[id], &QAction::triggered, &window,
                         [bench, handler] { (bench.get()->*handler)(); });
    };
    connect(kSingleImage, &Workbench::SingleImageTriggered);
    connect(kStart, &Workbench::StartTriggered);
    connect(kStop, &Workbench::StopTriggered);
    connect(kReload, &Workbench::ReloadTriggered);
    connect(kCreateScript, &Workbench::CreateScriptTriggered);
    connect(kOpenScript, &Workbench::OpenScriptTriggered);
    connect(kOpenWorkspace, &Workbench::OpenWorkspaceTriggered);
    QObject::connect(actions[kExit], &QAction::triggered, &window, &QWidget::close);

    if (!scriptPath.isEmpty()) {
        bench->LoadAtStart(scriptPath);
    }
    if (!scriptPath.isEmpty() && engine->IsDemo()) {
        bench->EnterDemo();
    } else {
        window.setCentralWidget(view);
    }
    return engine;
}

}  // namespace Quillbay
