// The conversion into the 32-bit upload buffer, and which part of the image
// the Viewport mode converts at which size.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "ZRCImg.h"
#include "test_support/watchdog.h"
#include "ui_test_support.h"
#include "zrb/ui/ImageController.h"
#include "zrb/ui/ImageViewDispatcher.h"

namespace {

using Zrb::UI::UploadMode;
using Zrb::UI::ZoomID;
using Zrb::UI::Private::ConvertToArgb;
using Zrb::UI::Quick::ImageController;
using Zrb::UI::Test::MakeImage;
using Zrb::UI::Test::SampleFunction;
using Zrb::UI::Test::TestView;

using Bgra = std::array<uint8_t, 4>;

// Reads the four bytes of pixel (x, y) in a tightly packed 32-bit buffer, in memory order, which
// the suite calls blue, green, red, alpha.
Bgra PixelOf(const std::vector<uint8_t>& buffer, int width, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return {buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]};
}

// One parameter set: a 3 x 2 image of the given planes and data type, filled by sample, and the
// four bytes expected at pixel (1, 1).
struct ConversionCase {
    const char* name;
    int planes;
    uint32_t dataType;
    SampleFunction sample;
    Bgra expected;  // at (1, 1)
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesBlueGreenRedAlpha) {
    const ConversionCase& c = GetParam();
    // The buffer starts all zero, so a case whose image is not converted expects {0, 0, 0, 0}.
    const auto image = MakeImage(3, 2, c.planes, c.dataType, c.sample);
    std::vector<uint8_t> buffer(3 * 2 * 4, 0);
    ConvertToArgb(*image, buffer);
    EXPECT_EQ(PixelOf(buffer, 3, 1, 1), c.expected) << c.name;
}

// Plane p of pixel (x, y) holds 10 * p + x + y + 1 unless said otherwise.
double Ramp(int p, int x, int y) {
    // At (1, 1) planes 0, 1 and 2 hold 3, 13 and 23; the three-plane case expects {23, 13, 3}, so
    // plane 0 lands in the red byte and plane 2 in the blue one.
    return 10 * p + x + y + 1;
}

// Cases are named by index and the name field goes into the failure message. Float trace: red
// 300.5 clamps to 255, green 12.9 becomes 12, blue -4.0 clamps to 0, giving {0, 12, 255, 255};
// 0xABCD keeps 0xAB.
INSTANTIATE_TEST_SUITE_P(
    Upload, Conversion,
    ::testing::Values(
        ConversionCase{"one plane is gray", 1, ZRCIMG_DT_UINT8, Ramp, {3, 3, 3, 255}},
        ConversionCase{
            "three planes are red, green, blue", 3, ZRCIMG_DT_UINT8, Ramp, {23, 13, 3, 255}},
        ConversionCase{"a fourth plane is not used", 4, ZRCIMG_DT_UINT8, Ramp, {23, 13, 3, 255}},
        ConversionCase{"two planes leave the buffer", 2, ZRCIMG_DT_UINT8, Ramp, {0, 0, 0, 0}},
        ConversionCase{"16 bits give their top byte",
                       1,
                       ZRCIMG_DT_UINT16,
                       [](int, int, int) { return 0xABCD; },
                       {0xAB, 0xAB, 0xAB, 255}},
        ConversionCase{"32 bits give their top byte",
                       1,
                       ZRCIMG_DT_UINT32,
                       [](int, int, int) { return 0x12345678; },
                       {0x12, 0x12, 0x12, 255}},
        ConversionCase{"floats are clamped",
                       3,
                       ZRCIMG_DT_FLOAT32,
                       [](int p, int, int) { return p == 0   ? 300.5
                                                    : p == 1 ? 12.9
                                                             : -4.0; },
                       {0, 12, 255, 255}}),
    [](const auto& info) { return std::to_string(info.index); });

// A one-plane image is converted first, so the buffer has known contents: gray 3 at (1, 1).
TEST(Upload, AnImageOfTwoPlanesLeavesTheBufferAsItWas) {
    ImageController controller;
    TestView view;
    view.setSize({60, 40});
    view.SetImage(&controller);
    controller.Refresh(MakeImage(6, 4, 1, ZRCIMG_DT_UINT8, Ramp));
    const std::vector<uint8_t> before = view.Dispatcher().BufferCopy();
    ASSERT_EQ(PixelOf(before, 6, 1, 1), (Bgra{3, 3, 3, 255}));

    // A two-plane image is not converted, so the buffer must be byte for byte the earlier one.
    controller.Refresh(MakeImage(6, 4, 2, ZRCIMG_DT_UINT8, Ramp));
    EXPECT_EQ(view.Dispatcher().BufferCopy(), before);
}

// Image 640 x 480 with gray value (x + 2y) mod 256 in a 320 x 480 view.
class ViewportUpload : public ::testing::Test {
protected:
    // The 640 x 480 image fits the 320 x 480 view at half size: 320 x 240, centred at y (480 -
    // 240) / 2 = 120.
    void SetUp() override {
        view.setSize({320, 480});
        view.SetUploadMode(static_cast<int>(UploadMode::Viewport));
        view.SetImage(&controller);
        controller.Refresh(MakeImage(640, 480, 1, ZRCIMG_DT_UINT8,
                                     [](int, int x, int y) { return (x + 2 * y) % 256; }));
    }

    // Byte 0 of the buffer pixel; in a gray image all three colour bytes are equal.
    uint8_t BufferValue(int x, int y) const {
        const QSize size = view.Dispatcher().BufferSize();
        return PixelOf(view.Dispatcher().BufferCopy(), size.width(), x, y)[0];
    }

    ImageController controller;
    TestView view;
};

TEST_F(ViewportUpload, ZoomedOutResamplesToTheTargetSize) {
    ASSERT_EQ(view.TargetRect(), QRectF(0, 120, 320, 240));
    EXPECT_EQ(view.Dispatcher().BufferSize(), QSize(320, 240));
    EXPECT_EQ(view.Dispatcher().BufferRect().ToRect(), QRectF(0, 0, 320, 240));
    // The kit samples the nearest source pixel centre: 2i + 1.
    EXPECT_EQ(BufferValue(0, 0), 3);
    // Buffer pixel (10, 5) samples image pixel (21, 11): 21 + 22 = 43.
    EXPECT_EQ(BufferValue(10, 5), (21 + 2 * 11) % 256);
}

TEST_F(ViewportUpload, ZoomedInConvertsTheVisibleWholePixels) {
    view.SetZoomID(static_cast<int>(ZoomID::Factor2));
    // At factor 2 a pan of (-3, -5) view pixels moves the source origin by (1.5, 2.5) image
    // pixels, and 320 x 480 view pixels cover 160 x 240 image pixels.
    ASSERT_TRUE(view.TryTranslate({-3, -5}));
    ASSERT_EQ(view.SourceRect(), QRectF(1.5, 2.5, 160, 240));
    // Columns 1 to 161 and rows 2 to 242, one buffer pixel an image pixel.
    EXPECT_EQ(view.Dispatcher().BufferSize(), QSize(161, 241));
    // The source starts half a pixel into buffer pixel 0 on both axes: 1.5 - 1 and 2.5 - 2.
    EXPECT_EQ(view.Dispatcher().BufferRect().ToRect(), QRectF(0.5, 0.5, 160, 240));
    EXPECT_EQ(BufferValue(0, 0), 1 + 2 * 2);
    // Buffer pixel (160, 240) is image pixel (161, 242): 161 + 484 = 645, and 645 mod 256 = 133.
    EXPECT_EQ(BufferValue(160, 240), (161 + 2 * 242) % 256);
}

// QML may answer a signal of the upload with a zoom step or a pan, which in
// Viewport mode uploads again.
TEST(Upload, HandlersOfTheSignalsAnUploadEmitsMayCallBackIntoTheView) {
    ImageController controller;
    TestView view;
    view.setSize({320, 240});
    view.SetUploadMode(static_cast<int>(UploadMode::Viewport));
    view.SetImage(&controller);
    int zooms = 0;
    // Only the first NotifyZoom zooms in, from inside the upload; later ones are only counted.
    QObject::connect(&view, &TestView::NotifyZoom, [&] {
        if (zooms++ == 0) {
            view.TryZoomIn();
        }
    });
    {
        const TestSupport::Watchdog watchdog(std::chrono::seconds(10), "a zoom step in an upload");
        controller.Refresh(
            MakeImage(640, 480, 1, ZRCIMG_DT_UINT8, [](int, int, int) { return 9; }));
    }
    EXPECT_GE(zooms, 2);  // the fit on the first image, then the step
    // 640 x 480 in 320 x 240 fits at 0.5; one zoom step from there ends at factor 1.
    EXPECT_EQ(view.ZoomFactor(), 1.0);
    // The buffer shows what the geometry the handler left makes visible.
    EXPECT_EQ(view.Dispatcher().BufferSize(), QSize(320, 240));
}

// An equal-sized image keeps the buffer size, while its contents become the new image's value.
TEST_F(ViewportUpload, ANewImageOfTheSameSizeReusesTheBuffer) {
    const QSize size = view.Dispatcher().BufferSize();
    controller.Refresh(MakeImage(640, 480, 1, ZRCIMG_DT_UINT8, [](int, int, int) { return 77; }));
    EXPECT_EQ(view.Dispatcher().BufferSize(), size);
    EXPECT_EQ(BufferValue(0, 0), 77);
}

}  // namespace
