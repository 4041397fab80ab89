// The script lab on the camera example workspace with Aravis's GigE Vision
// fake camera, under a real X server (xvfb-run -a) and in a network
// namespace of its own: results at the camera's rate, and a camera switched
// off during acquisition ends it with the error shown, the program running
// on.
#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <QTest>
#include <memory>
#include <string>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "SCResultModel.h"
#include "display_test.h"
#include "kit_test/fake_gige_camera.h"
#include "support/engine_recorder.h"
#include "window_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace Quillbay;
using namespace Quillbay::Test;
using Contracts::Kit::Test::FakeGigECamera;

const fs::path kExample = fs::path(ZR_BUILD_DIR) / "Examples" / "Quillbay" / "camera";

class CameraEndToEndTest : public PyenvDisplayTest {
protected:
    void SetUp() override {
        PyenvDisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!Contracts::Kit::Test::onlyLoopback()) {
            GTEST_SKIP() << "run inside a network namespace that holds only loopback";
        }
        ASSERT_TRUE(fs::exists(kExample / "camera.py")) << "build quillbay_camera_example first";
        camera_ = std::make_unique<FakeGigECamera>();
    }

    std::unique_ptr<FakeGigECamera> camera_;
};

TEST_F(CameraEndToEndTest, ResultsFlowAtTheCamerasRateUntilTheCameraGoesAway) {
    MainWindow window(ToQString(kExample / "camera.py"));
    ASSERT_EQ(EnabledActions(window), kScriptLoaded) << "the example did not load";

    FindAction(window, "Start Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kAcquiring);
    auto& model = ResultModel(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.imageCount() >= 40; }, 15000));
    // The example asks for 30 images per second; any window of the next
    // seconds may show it on a busy host.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.fpsSample() > 25.0; }, 5000))
        << model.fpsSample();
    auto* items = qobject_cast<SCResultModel*>(
        model.data(model.index(0), ProcessingResultModel::SCResultModelRole).value<QObject*>());
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->rowCount(), 1);
    EXPECT_EQ(items->data(items->index(0), SCResultModel::LabelRole).toString(), "512 x 512 Mono8");

    camera_->switchOff();
    // Missed once it has been quiet for a while and does not answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return EnabledActions(window) == kScriptLoaded; }, 30000));
    EXPECT_FALSE(model.acquisitionActive());
    const std::string message = window.statusBar()->currentMessage().toStdString();
    EXPECT_NE(message.find("has gone away"), std::string::npos) << message;
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
