// The script lab on its OpenCV example workspace, on Debian's Python with
// numpy and OpenCV (ctest starts it through scripts/system-python.sh), under
// a real X server (xvfb-run -a): the objects found with their boxes and
// labels, the image drawn by the script, and continuous acquisition at the
// camera's rate.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickWidget>
#include <QTest>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "ProcessingResultModel.h"
#include "SCResultModel.h"
#include "display_test.h"
#include "support/engine_recorder.h"
#include "window_probe.h"
#include "zrb/image_plane.h"
#include "zrb/ui/ImageController.h"
#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"

namespace {

namespace fs = std::filesystem;
using namespace Quillbay;
using namespace Quillbay::Test;

const fs::path kExample = fs::path(ZR_BUILD_DIR) / "Examples" / "Quillbay" / "measure_objects";

// Red, green, blue of pixel (x, y) of a three-plane 8-bit image.
std::array<int, 3> Rgb(const Zrb::Image& image, int x, int y) {
    std::array<int, 3> rgb{};
    for (int plane = 0; plane < 3; ++plane) {
        rgb[plane] = static_cast<int>(*image.Plane(plane)->Address(x, y));
    }
    return rgb;
}

class OpenCvExampleTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (getenv("PYENV_ROOT") != nullptr) {
            GTEST_SKIP() << "runs on Debian's Python: start it through scripts/system-python.sh";
        }
        ASSERT_TRUE(fs::exists(kExample / "measure_objects.py"))
            << "build quillbay_example_measure_objects first";
    }
};

TEST_F(OpenCvExampleTest, FindsMeasuresAndOutlinesTheObjectsAtTheCamerasRate) {
    MainWindow window(ToQString(kExample / "measure_objects.py"));
    ASSERT_EQ(EnabledActions(window), kScriptLoaded) << "the script did not load";
    EXPECT_EQ(qobject_cast<QQuickWidget*>(window.View())->source(),
              QUrl::fromLocalFile(ToQString(kExample / "qml" / "Display.qml")));

    // The row's view, one box and one label per object found.
    SCResultModel* const items = SnapAndShow(window, 4);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->rowCount(), 4);
    auto& model = ResultModel(window);
    // The objects move from image to image, but keep their shapes; the
    // small disc stays, centred on (150, 160), 21 samples across.
    std::vector<std::string> labels;
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = items->index(row);
        labels.push_back(items->data(index, SCResultModel::LabelRole).toString().toStdString());
        if (labels.back() == "disc, area 288") {
            EXPECT_EQ(items->data(index, SCResultModel::PositionRole).toPointF(),
                      QPointF(150, 160));
            EXPECT_EQ(items->data(index, SCResultModel::BoundingBoxRole).toRectF(),
                      QRectF(140, 150, 21, 21));
        }
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"bar, area 885", "disc, area 1454",
                                                "disc, area 288", "square, area 1225"}));

    // The image shown is the script's: the camera's grey image in colour,
    // with green outlines and red centroid marks.
    auto* controller = qobject_cast<Zrb::UI::Quick::ImageController*>(
        model.data(model.index(0), ProcessingResultModel::ImageRole).value<QObject*>());
    const auto shown = controller->CurrentImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->PlaneCount(), 3);
    EXPECT_EQ(shown->Width(), 320);
    EXPECT_EQ(shown->Height(), 240);
    EXPECT_EQ(Rgb(*shown, 150, 150), (std::array<int, 3>{0, 255, 0}));  // top of the disc
    EXPECT_EQ(Rgb(*shown, 150, 160), (std::array<int, 3>{255, 0, 0}));  // its centre
    const std::array<int, 3> background = Rgb(*shown, 5, 5);
    EXPECT_EQ(background[0], background[1]);
    EXPECT_EQ(background[1], background[2]);

    FindAction(window, "Start Acquisition")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.imageCount() >= 60; }, 15000));
    // A busy host may stall one window of samples, so any window of the
    // next seconds may show the camera's 30 images per second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.fpsSample() > 25.0; }, 5000))
        << model.fpsSample();
    FindAction(window, "Stop Acquisition")->trigger();
    EXPECT_EQ(EnabledActions(window), kScriptLoaded);
}

}  // namespace
