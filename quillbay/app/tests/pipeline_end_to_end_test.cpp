// The script lab on a workspace whose mock device streams a GStreamer
// pipeline, under a real X server (xvfb-run -a): the pipeline's frames
// reach the script and the views at its size, and the end of a stream that
// does not loop ends acquisition with the reason shown, the program
// running on.
#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <string>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "SCResultModel.h"
#include "display_test.h"
#include "support/engine_recorder.h"
#include "support/script_workspace.h"
#include "test_support/files.h"
#include "window_probe.h"

namespace {

using namespace Quillbay;
using namespace Quillbay::Test;

constexpr int kFrames = 90;

class PipelineEndToEndTest : public PyenvDisplayTest {
protected:
    void SetUp() override {
        PyenvDisplayTest::SetUp();
        // A script loaded earlier in this process made its workspace, since
        // removed, the current folder.
        std::filesystem::current_path(ZR_BUILD_DIR);
    }
};

TEST_F(PipelineEndToEndTest, APipelinesFramesFlowUntilItsStreamEnds) {
    const ScriptWorkspace workspace;
    // The template's open_device takes the first mock device: this one.
    TestSupport::writeFile(
        workspace.folder() / "ZRMockTL.json",
        R"({ "Interfaces": [ { "ID": "Pipelines", "Devices": [ { "ID": "Ball", )"
        R"("PixelFormat": "RGB8", "Width": 96, "Height": 64, "Streams": [ { "Pipeline": )"
        R"("videotestsrc pattern=ball num-buffers=)" +
            std::to_string(kFrames) + R"( ! video/x-raw,framerate=60/1" } ] } ] } ] })");
    const auto script = workspace.WriteScript(
        "return image, [(zrb.Point2D(10, 20), f\"{image.width} x {image.height}\")]");
    MainWindow window(ToQString(script));
    ASSERT_EQ(EnabledActions(window), kScriptLoaded) << "the script did not load";

    FindAction(window, "Start Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    auto& model = ResultModel(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.imageCount() >= 10; }, 15000));
    auto* items = qobject_cast<SCResultModel*>(
        model.data(model.index(0), ProcessingResultModel::SCResultModelRole).value<QObject*>());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->rowCount(), 1);
    EXPECT_EQ(items->data(items->index(0), SCResultModel::LabelRole).toString(), "96 x 64");

    // At the pipeline's 60 frames per second, over within seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnabledActions(window) == kScriptLoaded; }, 20000));
    EXPECT_FALSE(model.acquisitionActive());
    EXPECT_LT(model.imageCount(), static_cast<qulonglong>(kFrames));
    const std::string message = window.statusBar()->currentMessage().toStdString();
    EXPECT_NE(message.find("end of stream"), std::string::npos) << message;
    EXPECT_TRUE(window.isVisible());

    // Started again, the stream runs again from its first frame.
    FindAction(window, "Start Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnabledActions(window) == kScriptLoaded; }, 20000));
}

}  // namespace
