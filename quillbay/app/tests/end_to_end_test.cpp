// The script lab on its example workspace under a real X server (run under
// xvfb-run -a): the example's QML with its images, boxes and labels, the
// information bar during continuous acquisition at the camera's rate, the
// demo mode and its Escape, and the program itself started on the example;
// the OpenCV example explaining what pyenv's Python lacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "display_test.h"
#include "support/engine_recorder.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"
#include "window_probe.h"
#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"

namespace {

namespace fs = std::filesystem;
using namespace Quillbay;
using namespace Quillbay::Test;
using ::testing::HasSubstr;

const fs::path kExamples = fs::path(ZR_BUILD_DIR) / "Examples" / "Quillbay";
const fs::path kExample = kExamples / "find_objects";

// The first item of type T in the visual tree below item.
template <class T>
T* firstItem(QQuickItem* item) {
    if (auto* found = qobject_cast<T*>(item)) {
        return found;
    }
    for (QQuickItem* child : item->childItems()) {
        if (T* found = firstItem<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

// Moves the mouse over the middle of the first image view, as the window
// system would, and returns the image point the view reports.
QPointF hoverOverFirstView(const MainWindow& window) {
    auto* view = firstItem<Zrb::UI::Quick::ImageViewItem>(RootItem(window));
    // Laid out and showing its image.
    if (view == nullptr || !QTest::qWaitFor([&] { return !view->TargetRect().isEmpty(); })) {
        return {-1, -1};
    }
    const QPointF middle(view->width() / 2, view->height() / 2);
    QHoverEvent move(QEvent::HoverMove, middle, middle);
    QCoreApplication::sendEvent(view, &move);
    return view->HoverPosition();
}

QString infoText(const MainWindow& window, const char* name) {
    QObject* text = RootItem(window)->findChild<QObject*>(name);
    return text ? text->property("text").toString() : QStringLiteral("<none>");
}

class EndToEndTest : public PyenvDisplayTest {
protected:
    void SetUp() override {
        PyenvDisplayTest::SetUp();
        if (!IsSkipped()) {
            ASSERT_TRUE(fs::exists(kExample / "find_objects.py")) << "build quillbay_example first";
        }
    }
};

TEST_F(EndToEndTest, TheExampleShowsItsImagesBoxesLabelsAndStatistics) {
    MainWindow window(ToQString(kExample / "find_objects.py"));
    ASSERT_NE(RootItem(window), nullptr);
    EXPECT_EQ(qobject_cast<QQuickWidget*>(window.View())->source(),
              QUrl::fromLocalFile(ToQString(kExample / "qml" / "Display.qml")));
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);

    // The row's view, one box and one label per object found.
    SCResultModel* const items = SnapAndShow(window, 4);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->rowCount(), 4);
    auto& model = ResultModel(window);
    // Which image comes first depends on the camera's timing, not what is in each.
    std::vector<std::string> labels;
    for (int row = 0; row < 4; ++row) {
        labels.push_back(
            items->data(items->index(row), SCResultModel::LabelRole).toString().toStdString());
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"bar 60x16", "disc 21x21", "disc 45x45", "square 36x36"}));
    EXPECT_EQ(infoText(window, "statistics"), "");
    // The view hands the point under the mouse to the model.
    const QPointF hovered = hoverOverFirstView(window);
    EXPECT_GT(hovered.x(), 0.0);
    EXPECT_EQ(model.hoverPosition(), hovered);

    FindAction(window, "Start Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.imageCount() >= 60; }, 15000));
    // The script keeps up with the camera's 30 images per second; a busy
    // host may stall one window of samples, so any window of the next
    // seconds may show it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.fpsSample() > 25.0; }, 5000))
        << model.fpsSample();
    const QString statistics = infoText(window, "statistics");
    EXPECT_TRUE(QRegularExpression(R"(^Frames: \d+ @ \d+\.\d\d fps \(\d+\.\d MBytes/s\)$)")
                    .match(statistics)
                    .hasMatch())
        << statistics.toStdString();

    // While acquiring, the bar shows the position only.
    model.setHoverData({10.7, 20.2}, {12.4, 200.6}, 0);
    EXPECT_EQ(infoText(window, "hover"), "Position (10, 20)");

    FindAction(window, "Stop Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
    EXPECT_TRUE(QTest::qWaitFor([&] { return infoText(window, "statistics").isEmpty(); }, 10000));
    EXPECT_EQ(infoText(window, "hover"), "Position (10, 20) Pixel: (12, 201)");
}

TEST_F(EndToEndTest, WithoutAScriptOnlyCreateAndOpenScriptAreEnabled) {
    MainWindow window{QString()};
    EXPECT_EQ(EnabledActions(window), kNoScript);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(EndToEndTest, ADemoRunsFullScreenAndEscapeOrQQuits) {
    for (const int key : {Qt::Key_Escape, Qt::Key_Q}) {
        TestSupport::ScratchFolder scratch("quillbay-demo");
        fs::copy(kExample, scratch.path(), fs::copy_options::recursive);
        std::string script = TestSupport::readFile(scratch / "find_objects.py");
        script.replace(script.find("    demo = False"), 16, "    demo = True");
        // A module name of its own: the process has imported find_objects.
        const fs::path demo = scratch / ("demo_objects_" + std::to_string(key) + ".py");
        TestSupport::writeFile(demo, script);

        MainWindow window(ToQString(demo));
        EXPECT_FALSE(window.isVisible());
        auto* view = qobject_cast<QQuickWidget*>(window.View());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isFullScreen());
        EXPECT_EQ(view->source(), QUrl::fromLocalFile(ToQString(scratch / "qml" / "Demo.qml")));
        auto& model = ResultModel(window);
        EXPECT_TRUE(model.acquisitionActive());
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.imageCount() >= 5; }, 10000));
        const QPointF hovered = hoverOverFirstView(window);
        EXPECT_GT(hovered.x(), 0.0);
        EXPECT_EQ(model.hoverPosition(), hovered);

        QSignalSpy quit(view->engine(), &QQmlEngine::quit);
        QTest::keyClick(view, static_cast<Qt::Key>(key));
        EXPECT_TRUE(QTest::qWaitFor([&] { return quit.count() == 1; }, 2000)) << key;
    }
}

TEST_F(EndToEndTest, TheProgramRunsTheExampleWithoutComplaint) {
    QProcess program;
    program.setWorkingDirectory(ToQString(kExample));
    program.start(QStringLiteral(ZR_APP_DIR "/Quillbay"),
                  {ToQString(kExample / "find_objects.py")});
    ASSERT_TRUE(program.waitForStarted());
    // One second of the restart pause, then loading and showing.
    EXPECT_FALSE(program.waitForFinished(3000)) << program.readAllStandardError().toStdString();
    program.terminate();
    program.waitForFinished(5000);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_FALSE(errors.contains("Error")) << errors.toStdString();
    EXPECT_FALSE(errors.contains(".qml:")) << errors.toStdString();
}

// The developer's screenshot tool, on script paths relative to where it
// starts: loading the first script makes its folder the current one.
TEST_F(EndToEndTest, TheScreenshotToolTakesPathsRelativeToWhereItStarts) {
    const TestSupport::ScratchFolder scratch("quillbay-screenshots");
    fs::create_directory_symlink(kExample, scratch / "example");
    QProcess tool;
    tool.setWorkingDirectory(ToQString(scratch.path()));
    tool.start(QStringLiteral(ZR_BUILD_DIR "/tools/quillbay_screenshot"),
               {"example/find_objects.py", "example/find_objects.py", "shots"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const std::string errors = QString::fromUtf8(tool.readAllStandardError()).toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << errors;
    EXPECT_EQ(errors.find("No module named"), std::string::npos) << errors;
    EXPECT_EQ(TestSupport::folderEntries(scratch / "shots"),
              (std::vector<std::string>{"demo.png", "running.png", "single.png"}));
}

// pyenv's Pythons have neither numpy nor OpenCV: loading the OpenCV example
// ends in the critical message of every failed load, which names the missing
// module and its Debian package. A stand-in numpy beside a copy of the
// script gets it as far as OpenCV.
TEST_F(EndToEndTest, TheOpenCvExampleSaysWhichModuleThisPythonLacks) {
    TestSupport::ScratchFolder scratch("quillbay-opencv");
    const fs::path script = kExamples / "measure_objects" / "measure_objects.py";
    // A module name of its own, so the copy is imported afresh.
    const fs::path copy = scratch / "measure_without_cv2.py";
    fs::copy_file(script, copy);
    TestSupport::writeFile(scratch / "numpy.py", "");
    const struct {
        fs::path script;
        std::string lacking;
        std::string package;
    } cases[] = {{script, "'numpy', which", "python3-numpy"},
                 {copy, "'cv2' (OpenCV), which", "python3-opencv"}};
    for (const auto& [loaded, lacking, package] : cases) {
        QProcess program;
        program.setWorkingDirectory(ToQString(loaded.parent_path()));
        program.start(QStringLiteral(ZR_APP_DIR "/Quillbay"), {ToQString(loaded)});
        ASSERT_TRUE(program.waitForStarted());
        QString errors;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                errors += QString::fromUtf8(program.readAllStandardError());
                return errors.contains("ModuleNotFoundError");
            },
            10000));
        program.terminate();
        program.waitForFinished(5000);
        const std::string message = errors.toStdString();
        EXPECT_THAT(message,
                    HasSubstr("ModuleNotFoundError: this script needs the module " + lacking));
        EXPECT_THAT(message, HasSubstr("from the package " + package));
        EXPECT_THAT(message, HasSubstr("a pyenv Python does not see Debian's packages"));
    }
}

}  // namespace
