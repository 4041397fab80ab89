// The main window over a real engine and the mock camera: the actions'
// enable states in the engine's three states, what each action does, the
// QML a workspace gets, and scripts that fail.
#include "MainWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <string>
#include <vector>

#include "CreateActions.h"
#include "ProcessingResultModel.h"
#include "support/engine_recorder.h"
#include "support/script_test.h"
#include "test_support/critical_log.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"
#include "window_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace Quillbay;
using namespace Quillbay::Test;
using ::testing::HasSubstr;
using TestSupport::CriticalLog;

// Valid only while the view is a QQuickWidget that still exists; the result is dereferenced
// without a check.
QQuickWidget& view(const MainWindow& window) {
    return *qobject_cast<QQuickWidget*>(window.View());
}

// Dialogs that answer as the test says and record what they were asked.
struct ScriptedDialogs {
    // Returned by the create dialog; an empty value stands for a cancelled dialog.
    QString createPath;
    QString openPath;
    bool overwrite = false;
    // Counts every overwrite question, so a test can tell whether WriteWorkspace asked.
    int overwriteAsked = 0;
    QStringList workspacesOpened;
    // What restart reports; true counts as a started instance.
    bool restartStarts = true;
    QStringList restarted;

    // The lambdas read the fields when they are called, so a test can change the answers after the
    // window is built.
    Dialogs make() {
        Dialogs dialogs;
        dialogs.createScriptPath = [this](QWidget*) { return createPath; };
        dialogs.openScriptPath = [this](QWidget*) { return openPath; };
        dialogs.confirmOverwrite = [this](QWidget*) {
            ++overwriteAsked;
            return overwrite;
        };
        dialogs.openWorkspace = [this](const QString& script) { workspacesOpened << script; };
        dialogs.restart = [this](const QString& script) {
            restarted << script;
            return restartStarts;
        };
        return dialogs;
    }
};

using MainWindowTest = ScriptTest;

// With no script, the window shows at once with its title, icon, 800 x 600 size and "Ready". The
// view is the central widget with an empty source, and the result model is published to QML as
// processingResultModel.
TEST_F(MainWindowTest, WithoutAScriptOnlyCreateAndOpenScriptAreEnabled) {
    ScriptedDialogs dialogs;
    MainWindow window(QString(), dialogs.make());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Quillbay");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.size(), QSize(800, 600));
    EXPECT_EQ(window.statusBar()->currentMessage(), "Ready");
    EXPECT_EQ(EnabledActions(window), kNoScript);
    EXPECT_EQ(window.centralWidget(), window.View());
    EXPECT_TRUE(view(window).source().isEmpty());
    EXPECT_EQ(
        view(window).rootContext()->contextProperty("processingResultModel").value<QObject*>(),
        &ResultModel(window));

    EXPECT_EQ(FindAction(window, "Start Acquisition")->toolTip(),
              "Start Acquisition: starts continuous image acquisition.");
    EXPECT_FALSE(FindAction(window, "Acquire Single Image")->icon().isNull());
    // No tooltip set: Qt falls back to the action's text.
    EXPECT_TRUE(FindAction(window, "Exit")->toolTip() == "Exit");  // Qt's default: its text
    // Each menu and the toolbar as texts, "-" for a separator.
    const auto texts = [](const QList<QAction*>& actions) {
        QStringList result;
        for (QAction* action : actions) {
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return result;
    };
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
        menus << menu->text() + ": " + texts(menu->menu()->actions()).join(", ");
    }
    // The File menu holds two separators in a row before Exit, and the expected text records both.
    EXPECT_EQ(menus,
              (QStringList{"File: Create Script, Open Script, Reload Application, -, -, Exit",
                           "Edit: Open Workspace",
                           "Run: Acquire Single Image, Start Acquisition, Stop Acquisition"}));
    QToolBar* toolbar = window.findChild<QToolBar*>("Main");
    ASSERT_NE(toolbar, nullptr);
    const QStringList tools = texts(toolbar->actions());
    EXPECT_EQ(tools.mid(0, 6), (QStringList{"Acquire Single Image", "Start Acquisition",
                                            "Stop Acquisition", "-", "Reload Application", "-"}));
    // The seventh toolbar entry is a widget action that holds the script label.
    ASSERT_EQ(tools.size(), 7);
    EXPECT_TRUE(qobject_cast<QLabel*>(toolbar->widgetForAction(toolbar->actions().back())));
}

// The workspace has no qml folder, so the built-in qrc Display.qml is shown. The label's name and
// tooltip come from OnState.
TEST_F(MainWindowTest, AScriptAtStartIsLoadedWithTheBuiltInDisplayWhenItsFolderHasNone) {
    const fs::path script = workspace_.WriteScript();
    MainWindow window(ToQString(script), ScriptedDialogs().make());
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_EQ(view(window).source(), QUrl("qrc:/Display.qml"));
    EXPECT_EQ(view(window).status(), QQuickWidget::Ready);
    QLabel* label = window.findChild<QLabel*>("scriptLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), ToQString(script.filename()));
    EXPECT_EQ(label->toolTip(), ToQString(script));
}

TEST_F(MainWindowTest, TheWorkspaceQmlIsPreferredOverTheBuiltInOne) {
    // Before the workspace has a Display.qml, both modes get the built-in QML. Afterwards only the
    // normal mode takes the workspace file; the demo keeps qrc Demo.qml because the workspace has
    // no Demo.qml.
    EXPECT_EQ(WorkspaceQml(workspace_.folder(), false), QUrl("qrc:/Display.qml"));
    EXPECT_EQ(WorkspaceQml(workspace_.folder(), true), QUrl("qrc:/Demo.qml"));
    TestSupport::writeFile(workspace_.folder() / "qml" / "Display.qml",
                           "import QtQuick 2.3\nRectangle { objectName: \"mine\" }\n");
    EXPECT_EQ(WorkspaceQml(workspace_.folder(), false),
              QUrl::fromLocalFile(ToQString(workspace_.folder() / "qml" / "Display.qml")));
    EXPECT_EQ(WorkspaceQml(workspace_.folder(), true), QUrl("qrc:/Demo.qml"));

    MainWindow window(ToQString(workspace_.WriteScript()), ScriptedDialogs().make());
    ASSERT_NE(view(window).rootObject(), nullptr);
    // The object name "mine" proves that the workspace's file is the one loaded.
    EXPECT_EQ(view(window).rootObject()->objectName(), "mine");
}

TEST_F(MainWindowTest, AWorkspaceQmlFolderThatCannotBeReadGivesTheBuiltInDisplay) {
    // A symlink named qml that points to itself: the folder cannot be read. The script still loads
    // with the built-in display, and every critical message names that folder.
    fs::create_directory_symlink("qml", workspace_.folder() / "qml");  // a loop
    CriticalLog log;
    MainWindow window(ToQString(workspace_.WriteScript()), ScriptedDialogs().make());
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_EQ(view(window).source(), QUrl("qrc:/Display.qml"));
    ASSERT_FALSE(log.messages().empty());
    for (const std::string& message : log.messages()) {
        EXPECT_THAT(message, HasSubstr("cannot read " + (workspace_.folder() / "qml").string()));
    }
}

// The script returns the image with two results: a point with a label and a box, and a point with
// a label only.
TEST_F(MainWindowTest, SingleImageFillsARowAndKeepsTheLoadedState) {
    MainWindow window(
        ToQString(workspace_.WriteScript("return image, [(zrb.Point2D(3, 4), 'seen', "
                                         "zrb.RectLT(1, 2, 5, 6)), (zrb.Point2D(7, 8), 'dot')]")),
        ScriptedDialogs().make());
    FindAction(window, "Acquire Single Image")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "Acquired single image...");
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    ProcessingResultModel& results = ResultModel(window);
    ASSERT_EQ(results.rowCount(), 1);
    auto* controller = qobject_cast<Zrb::UI::Quick::ImageController*>(
        results.data(results.index(0), ProcessingResultModel::ImageRole).value<QObject*>());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Width(), ScriptWorkspace::kWidth);
    auto* items = qobject_cast<SCResultModel*>(
        results.data(results.index(0), ProcessingResultModel::SCResultModelRole).value<QObject*>());
    ASSERT_EQ(items->rowCount(), 2);
    EXPECT_EQ(items->data(items->index(0), SCResultModel::LabelRole), "seen");
    // RectLT(1, 2, 5, 6) gives left 1, top 2, right 5 and bottom 6, so the width is 5 - 1 = 4 and
    // the height is 6 - 2 = 4.
    EXPECT_EQ(items->data(items->index(0), SCResultModel::BoundingBoxRole).toRectF(),
              QRectF(1, 2, 4, 4));
}

TEST_F(MainWindowTest, StartAndStopFollowTheEngineStates) {
    // At 100 frames per second, five images arrive well within the wait. During continuous
    // acquisition the model still holds a single row.
    ScriptWorkspace fast({.framesPerSecond = 100});
    MainWindow window(ToQString(fast.WriteScript()), ScriptedDialogs().make());
    ProcessingResultModel& results = ResultModel(window);
    FindAction(window, "Start Acquisition")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "Acquisition started...");
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    EXPECT_TRUE(results.acquisitionActive());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return results.imageCount() >= 5 && results.rowCount() == 1; }, 10000));
    EXPECT_GT(results.fpsSample(), 0.0);

    FindAction(window, "Stop Acquisition")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "Acquisition stopped...");
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_FALSE(results.acquisitionActive());
}

TEST_F(MainWindowTest, AFailureInsideAcquisitionEndsItWithTheErrorShown) {
    MainWindow window(ToQString(workspace_.WriteScript()), ScriptedDialogs().make());
    CriticalLog log;
    // Because the stream is already running, the engine's own start fails inside acquisition. That
    // failure goes through OnAcquisitionFailure back to the loaded state.
    window.Engine().Stream()->Start();  // somebody else has started it already
    FindAction(window, "Start Acquisition")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnabledActions(window) == kScriptLoaded; }, 10000));
    EXPECT_FALSE(ResultModel(window).acquisitionActive());
    const std::string expected =
        "acquisition ended: starting the stream failed: acquisition engine already started";
    EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), expected);
    // Exactly one message: the engine's error callback logs it, and the controller's status text
    // adds no second entry.
    EXPECT_EQ(log.messages(), std::vector<std::string>{expected});

    FindAction(window, "Acquire Single Image")->trigger();
    EXPECT_EQ(window.statusBar()->currentMessage(), "Acquired single image...");
}

// Reload inside an event loop of its own: 0 when the action quit it.
int ReloadInALoop(const MainWindow& window) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { FindAction(window, "Reload Application")->trigger(); });
    QTimer::singleShot(200, &loop, [&] { loop.exit(7); });
    // QCoreApplication::quit ends this loop with 0; otherwise the 200 ms timer ends it with 7.
    return loop.exec();
}

TEST_F(MainWindowTest, ReloadQuitsOnlyOnceTheNewInstanceStarted) {
    const fs::path script = workspace_.WriteScript();
    ScriptedDialogs dialogs;
    MainWindow window(ToQString(script), dialogs.make());
    CriticalLog log;

    // With restart reporting no new instance, the loop times out with 7, the failure is logged
    // once and the loaded state stays.
    dialogs.restartStarts = false;
    EXPECT_EQ(ReloadInALoop(window), 7);
    EXPECT_EQ(dialogs.restarted, QStringList{ToQString(script)});
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "failed to restart the application with " + script.string());
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);

    dialogs.restartStarts = true;
    EXPECT_EQ(ReloadInALoop(window), 0);
    // Both attempts reached restart, and only the second one quit.
    EXPECT_EQ(dialogs.restarted.size(), 2);
}

TEST_F(MainWindowTest, ClosingTheWindowWhileAcquiringStopsTheThread) {
    auto window =
        std::make_unique<MainWindow>(ToQString(workspace_.WriteScript()), ScriptedDialogs().make());
    FindAction(*window, "Start Acquisition")->trigger();
    ASSERT_TRUE(window->Engine().AcquisitionActive());
    // Destroying the window while acquiring must stop the acquisition thread without hanging or
    // crashing; the engine, as the last member, is destroyed first.
    window.reset();
}

struct BadScript {
    const char* name;
    // processBody and classLines go into WriteScript; the name picks the case and its special
    // handling.
    const char* processBody;
    const char* classLines;
    const char* pythonText;  // part of the logged message
};

class BadScriptTest : public ScriptTest, public ::testing::WithParamInterface<BadScript> {};

TEST_P(BadScriptTest, EndsInACriticalLogAndTheWindowStaysUsable) {
    const BadScript& bad = GetParam();
    fs::path script = workspace_.WriteScript(bad.processBody, bad.classLines);
    // These two cases overwrite the written script with text of their own that Python cannot use
    // as a script.
    if (std::string(bad.name) == "syntax_error") {
        TestSupport::writeFile(script, "import zrb\nclass ZrbVisionScript(:\n    pass\n");
    } else if (std::string(bad.name) == "missing_class") {
        TestSupport::writeFile(script, "import zrb\nclass Other:\n    pass\n");
    }
    CriticalLog log;
    ScriptedDialogs dialogs;
    MainWindow window(ToQString(script), dialogs.make());
    // Only process_garbage loads. Its fault shows at the snap, which adds no row.
    const bool loads = std::string(bad.name) == "process_garbage";
    if (loads) {
        EXPECT_EQ(EnabledActions(window), kScriptLoaded);
        FindAction(window, "Acquire Single Image")->trigger();
        EXPECT_EQ(ResultModel(window).rowCount(), 0);
    } else {
        EXPECT_EQ(EnabledActions(window), kNoScript);
    }
    // Each bad script gives exactly one critical message, which carries Python's text.
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_THAT(log.messages()[0], HasSubstr(bad.pythonText));

    // Still usable: a good script opens.
    dialogs.openPath = ToQString(workspace_.WriteScript());
    FindAction(window, "Open Script")->trigger();
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_EQ(window.statusBar()->currentMessage(), "Script loaded...");
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Script, BadScriptTest,
    ::testing::Values(BadScript{"syntax_error", "return image, []", "demo = False", "SyntaxError"},
                      BadScript{"missing_class", "return image, []", "demo = False",
                                "ZrbVisionScript"},
                      BadScript{"open_device_raising", "return image, []",
                                "def open_device(self):\n    raise RuntimeError('no camera here')",
                                "RuntimeError: no camera here"},
                      BadScript{"process_garbage", "return 42", "demo = False", "TypeError"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, CreateScriptWritesLoadsAndShowsTheNewWorkspace) {
    TestSupport::ScratchFolder scratch("quillbay-create");
    ScriptedDialogs dialogs;
    MainWindow window(QString(), dialogs.make());

    // An empty path counts as cancelled, so nothing is written or loaded.
    dialogs.createPath.clear();  // cancelled
    FindAction(window, "Create Script")->trigger();
    EXPECT_EQ(EnabledActions(window), kNoScript);

    const fs::path script = scratch / "fresh" / "zrb_vision_app.py";
    dialogs.createPath = ToQString(script);
    FindAction(window, "Create Script")->trigger();
    // The folder does not exist yet, so there is nothing to overwrite and no question.
    EXPECT_EQ(dialogs.overwriteAsked, 0);
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_EQ(window.statusBar()->currentMessage(), "Script created & loaded...");
    // The new workspace comes with its own qml/Display.qml, and that file is shown.
    EXPECT_EQ(view(window).source(),
              QUrl::fromLocalFile(ToQString(scratch / "fresh" / "qml" / "Display.qml")));
    EXPECT_EQ(view(window).status(), QQuickWidget::Ready);

    FindAction(window, "Open Workspace")->trigger();
    // Open Workspace passes the script's path, not its folder.
    EXPECT_EQ(dialogs.workspacesOpened, QStringList{ToQString(script)});
}

TEST_F(MainWindowTest, CreateScriptDeclinedOrFailingChangesNothing) {
    TestSupport::ScratchFolder scratch("quillbay-create");
    TestSupport::writeFile(scratch / "notes.txt", "mine");
    ScriptedDialogs dialogs;
    MainWindow window(QString(), dialogs.make());
    CriticalLog log;

    dialogs.createPath = ToQString(scratch / "zrb_vision_app.py");
    dialogs.overwrite = false;
    FindAction(window, "Create Script")->trigger();
    // The folder already holds notes.txt, so the question comes once; declining leaves only that
    // file.
    EXPECT_EQ(dialogs.overwriteAsked, 1);
    EXPECT_EQ(TestSupport::folderEntries(scratch.path()), std::vector<std::string>{"notes.txt"});

    // A directory stands where the script should go, so the write fails with the exact message
    // checked below and the state stays without a script.
    fs::create_directories(scratch / "zrb_vision_app.py");  // cannot be written
    dialogs.overwrite = true;
    FindAction(window, "Create Script")->trigger();
    EXPECT_EQ(EnabledActions(window), kNoScript);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "failed to write file, check access rights - " +
                                     (scratch / "zrb_vision_app.py").string());
}

// A demo at start never shows the window: the view is its own full-screen window on qrc Demo.qml,
// and acquisition runs.
TEST_F(MainWindowTest, ADemoScriptGoesStraightToFullScreenAcquisition) {
    const fs::path script = workspace_.WriteScript("return image, []", "demo = True");
    MainWindow window(ToQString(script), ScriptedDialogs().make());
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(window.View(), nullptr);
    EXPECT_TRUE(window.View()->isWindow());
    EXPECT_TRUE(window.View()->isFullScreen());
    EXPECT_EQ(view(window).source(), QUrl("qrc:/Demo.qml"));
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    EXPECT_TRUE(ResultModel(window).acquisitionActive());
}

TEST_F(MainWindowTest, ADemoScriptOpenedLaterTakesTheViewOutOfTheWindow) {
    ScriptedDialogs dialogs;
    MainWindow window(QString(), dialogs.make());
    dialogs.openPath = ToQString(workspace_.WriteScript("return image, []", "demo = True"));
    FindAction(window, "Open Script")->trigger();
    // takeCentralWidget removed the view, so the window has no central widget left.
    EXPECT_EQ(window.centralWidget(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.View()->isFullScreen());
    EXPECT_EQ(EnabledActions(window), kAcquiring);
}

}  // namespace
