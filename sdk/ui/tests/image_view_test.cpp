// The view's geometry, zoom steps, panning, anchors, mappings and hover,
// driven through its properties, its invokable methods and its handlers.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <cmath>
#include <memory>
#include <vector>

#include "ZRCImg.h"
#include "ui_test_support.h"
#include "zrb/ui/ImageController.h"

namespace {

using Zrb::UI::UploadMode;
using Zrb::UI::ZoomID;
using Zrb::UI::Quick::ImageController;
using Zrb::UI::Test::MakeGray;
using Zrb::UI::Test::MakeImage;
using Zrb::UI::Test::TestView;

// A view of viewWidth x viewHeight showing a gray image of imageWidth x
// imageHeight.
class ImageView : public ::testing::Test {
protected:
    // The controller is refreshed before SetImage, so the view picks up the image already held
    // when it is attached.
    void Show(int imageWidth, int imageHeight, double viewWidth, double viewHeight) {
        view.setSize({viewWidth, viewHeight});
        controller.Refresh(MakeGray(imageWidth, imageHeight, 9));
        view.SetImage(&controller);
    }

    // Every change signal of the view, by name.
    std::vector<std::unique_ptr<QSignalSpy>> SpyAll() {
        // The spies are heap objects because QSignalSpy is a QObject and cannot be copied into the
        // vector.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (auto signal :
             {&TestView::NotifyImageRect, &TestView::NotifyViewRect, &TestView::NotifySourceRect,
              &TestView::NotifyTargetRect, &TestView::NotifyImage, &TestView::NotifyZoom,
              &TestView::NotifyViewAnchor, &TestView::NotifyImageAnchor, &TestView::NotifyHover,
              &TestView::NotifyUploadMode}) {
            spies.push_back(std::make_unique<QSignalSpy>(&view, signal));
        }
        return spies;
    }

    // Total emissions over all spies; zero means that no change signal fired since SpyAll.
    static int Emitted(const std::vector<std::unique_ptr<QSignalSpy>>& spies) {
        int count = 0;
        for (const auto& spy : spies) {
            count += spy->count();
        }
        return count;
    }

    ImageController controller;
    TestView view;
};

TEST_F(ImageView, NothingBeforeTheFirstImage) {
    EXPECT_EQ(view.ImageRect(), QRectF());
    // The id starts as Panorama, but with no image there is nothing to fit, so the factor is NaN
    // and no zoom step is possible.
    EXPECT_EQ(view.ZoomIDValue(), static_cast<int>(ZoomID::Panorama));
    EXPECT_TRUE(std::isnan(view.ZoomFactor()));
    EXPECT_FALSE(view.TryZoomIn());
    EXPECT_FALSE(view.TryZoomOut());
    EXPECT_TRUE(view.HoverPixel().isEmpty());
}

TEST_F(ImageView, PanoramaFitsTheImageCentred) {
    // Fit factor min(320 / 640, 480 / 480) = 0.5 gives 320 x 240, centred with (480 - 240) / 2 =
    // 120 above it.
    Show(640, 480, 320, 480);
    EXPECT_EQ(view.ImageRect(), QRectF(0, 0, 640, 480));
    EXPECT_EQ(view.ViewRect(), QRectF(0, 0, 320, 480));
    EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.5);
    EXPECT_EQ(view.ZoomIDValue(), static_cast<int>(ZoomID::Panorama));
    EXPECT_EQ(view.TargetRect(), QRectF(0, 120, 320, 240));
    EXPECT_EQ(view.SourceRect(), QRectF(0, 0, 640, 480));

    // While the id stays Panorama, a new view size refits it.
    view.setSize({640, 960});
    // The refit gives min(640 / 640, 960 / 480) = 1, and the 480-pixel height is centred at (960 -
    // 480) / 2 = 240.
    EXPECT_DOUBLE_EQ(view.ZoomFactor(), 1.0);
    EXPECT_EQ(view.TargetRect(), QRectF(0, 240, 640, 480));
}

struct StepCase {
    const char* name;
    int imageSize;
    double viewSize;
    std::vector<double> zoomingIn;   // from the panorama factor
    std::vector<double> zoomingOut;  // from 128
};

class ZoomSteps : public ImageView, public ::testing::WithParamInterface<StepCase> {};

// The panorama factor is inserted as an extra step between the fixed factors in both directions:
// 2.5 falls between 2 and 4, and 0.37 falls below 1.
TEST_P(ZoomSteps, RunThroughThePanoramaFactorToTheLimits) {
    const StepCase& c = GetParam();
    Show(c.imageSize, c.imageSize, c.viewSize, c.viewSize);
    // A panorama above 1 would skip the steps below it, so the walk starts from Factor1 instead.
    if (c.zoomingIn.front() > 1.0) {
        view.SetZoomID(static_cast<int>(ZoomID::Factor1));
    }
    std::vector<double> seen;
    while (view.TryZoomIn()) {
        seen.push_back(view.ZoomFactor());
    }
    EXPECT_EQ(seen, c.zoomingIn) << c.name;
    EXPECT_DOUBLE_EQ(view.ZoomFactor(), 128.0);

    auto spies = SpyAll();
    // At 128 the zoom-in is refused, returns false and leaves every property unchanged.
    EXPECT_FALSE(view.TryZoomIn());
    EXPECT_EQ(Emitted(spies), 0) << "zooming in at 128 emits nothing";

    seen.clear();
    while (view.TryZoomOut()) {
        seen.push_back(view.ZoomFactor());
    }
    EXPECT_EQ(seen, c.zoomingOut) << c.name;
    // Stepping out ends at the smallest step: the panorama factor when it is below 1, where the id
    // returns to Panorama, otherwise factor 1 with id Factor1.
    EXPECT_EQ(view.ZoomIDValue(),
              static_cast<int>(seen.back() < 1.0 ? ZoomID::Panorama : ZoomID::Factor1));
}

INSTANTIATE_TEST_SUITE_P(ImageView, ZoomSteps,
                         ::testing::Values(StepCase{"panorama 0.37",
                                                    1000,
                                                    370,
                                                    {1, 2, 4, 8, 16, 32, 64, 128},
                                                    {64, 32, 16, 8, 4, 2, 1, 0.37}},
                                           StepCase{"panorama 2.5",
                                                    100,
                                                    250,
                                                    {2, 2.5, 4, 8, 16, 32, 64, 128},
                                                    {64, 32, 16, 8, 4, 2.5, 2, 1}}),
                         [](const auto& info) {
                             return info.index == 0 ? "Below1" : "Between2And4";
                         });

struct WheelCase {
    int delta;
    double factor;  // from Factor2
};

class WheelDeltas : public ImageView, public ::testing::WithParamInterface<WheelCase> {};

// A wheel delta below 15 in magnitude does nothing, 15 or more gives one step in its direction,
// and even 960 (eight notches of 120) gives only one step.
TEST_P(WheelDeltas, GiveAtMostOneStep) {
    Show(640, 480, 320, 480);
    view.SetZoomID(static_cast<int>(ZoomID::Factor2));
    view.Wheel({10, 10}, GetParam().delta);
    EXPECT_DOUBLE_EQ(view.ZoomFactor(), GetParam().factor) << "delta " << GetParam().delta;
}

INSTANTIATE_TEST_SUITE_P(ImageView, WheelDeltas,
                         ::testing::Values(WheelCase{14, 2}, WheelCase{-14, 2}, WheelCase{15, 4},
                                           WheelCase{-15, 1}, WheelCase{-120, 1},
                                           WheelCase{960, 4}));

TEST_F(ImageView, WheelZoomKeepsTheImagePointUnderTheMouse) {
    // Panorama factor 0.5 with no letterbox, so view (200, 250) is image (400, 500).
    Show(640, 640, 320, 320);
    const QPointF mouse(200, 250);
    const QPointF before = view.MapViewToImage(mouse);
    ASSERT_EQ(before, QPointF(400, 500));
    for (double factor : {1.0, 2.0, 4.0}) {
        // Each notch of 120 is one step: 0.5 to 1, then 2, then 4, and the image point under the
        // mouse must stay put each time.
        view.Wheel(mouse, 120);
        ASSERT_DOUBLE_EQ(view.ZoomFactor(), factor);
        const QPointF after = view.MapViewToImage(mouse);
        EXPECT_NEAR(after.x(), before.x(), 1e-9) << "factor " << factor;
        EXPECT_NEAR(after.y(), before.y(), 1e-9) << "factor " << factor;
    }
    // The wheel leaves the image point it kept fixed as the image anchor.
    EXPECT_EQ(view.ImageAnchor(), before);
}

TEST_F(ImageView, WheelZoomStopsTheSourceAtTheImageEdge) {
    // Below the letterboxed image the anchor is its bottom edge; at zoom 1
    // the whole height fits, so the source cannot follow it.
    Show(640, 480, 320, 480);
    // The target spans y 120 to 360, so y 470 lies below it and is clamped to the image's bottom
    // edge.
    view.Wheel({160, 470}, 120);
    EXPECT_EQ(view.ImageAnchor(), QPointF(320, 480));
    // At zoom 1 the source is 320 x 480; keeping image x 320 under view x 160 puts its left edge
    // at 160, and y stays 0 because the full height fits.
    EXPECT_EQ(view.SourceRect(), QRectF(160, 0, 320, 480));
}

TEST_F(ImageView, DragStopsAtTheImageEdges) {
    Show(640, 480, 320, 480);
    // Zoom 4 shows 320 / 4 = 80 by 480 / 4 = 120 image pixels.
    view.SetZoomID(static_cast<int>(ZoomID::Factor4));
    ASSERT_EQ(view.SourceRect(), QRectF(0, 0, 80, 120));
    QSignalSpy moved(&view, &TestView::NotifySourceRect);

    view.PressLeft({100, 100});
    // A move to the press point changes nothing and emits nothing, so only the three later moves
    // count.
    view.MoveLeft({100, 100});
    view.MoveLeft({60, 20});  // 40 and 80 view pixels: 10 and 20 image pixels
    EXPECT_EQ(view.SourceRect(), QRectF(10, 20, 80, 120));
    view.MoveLeft({-5000, -5000});
    // The source clamps at 640 - 80 = 560 and 480 - 120 = 360.
    EXPECT_EQ(view.SourceRect(), QRectF(560, 360, 80, 120));
    view.MoveLeft({9000, 9000});
    EXPECT_EQ(view.SourceRect(), QRectF(0, 0, 80, 120));
    EXPECT_EQ(moved.count(), 3);
    view.ReleaseLeft({9000, 9000});
    // Releasing the button ends the drag, so the dispatcher no longer holds a drag position.
    EXPECT_FALSE(view.Dispatcher().DragPosition());

    // The target rectangle is not touched by panning.
    EXPECT_EQ(view.TargetRect(), QRectF(0, 0, 320, 480));
}

TEST_F(ImageView, DragOfAFullyVisibleImageChangesNothing) {
    Show(640, 480, 320, 480);
    QSignalSpy moved(&view, &TestView::NotifySourceRect);
    // With the whole image in view the source has no room to move, so both translations are
    // refused.
    EXPECT_FALSE(view.TryTranslate({50, 50}));
    EXPECT_FALSE(view.TryTranslate({-50, -50}));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(view.SourceRect(), QRectF(0, 0, 640, 480));
}

// Image 100 x 400 at zoom 2 in 400 x 400, panned down 50 image pixels:
// z = 2, S = (0, 50), T = (100, 0).
class Mappings : public ImageView {
protected:
    void SetUp() override {
        // At zoom 2 the image covers 200 x 800 view pixels: x fits and is centred at (400 - 200) /
        // 2 = 100, y overflows and can be panned.
        Show(100, 400, 400, 400);
        view.SetZoomID(static_cast<int>(ZoomID::Factor2));
        // -100 view pixels at zoom 2 is 50 image pixels.
        ASSERT_TRUE(view.TryTranslate({0, -100}));
        ASSERT_EQ(view.SourceRect().topLeft(), QPointF(0, 50));
        ASSERT_EQ(view.TargetRect().topLeft(), QPointF(100, 0));
    }
};

TEST_F(Mappings, AllTenFollowTheRectanglesAndTheFactor) {
    struct Row {
        const char* name;
        // Pointer to a const member of the view that maps one point.
        QPointF (TestView::*map)(QPointF) const;
        QPointF expected;  // of the point (30, 40)
    };
    const Row rows[] = {
        {"ViewToTarget", &TestView::MapViewToTarget, {-70, 40}},
        {"TargetToSource", &TestView::MapTargetToSource, {15, 20}},
        {"SourceToImage", &TestView::MapSourceToImage, {30, 90}},
        {"TargetToView", &TestView::MapTargetToView, {130, 40}},
        {"SourceToTarget", &TestView::MapSourceToTarget, {60, 80}},
        {"ImageToSource", &TestView::MapImageToSource, {30, -10}},
        {"ViewToImage", &TestView::MapViewToImage, {-35, 70}},
        {"ImageToView", &TestView::MapImageToView, {160, -20}},
        {"TargetToImage", &TestView::MapTargetToImage, {15, 70}},
        {"ImageToTarget", &TestView::MapImageToTarget, {60, -20}},
    };
    for (const Row& row : rows) {
        // Example: ImageToView gives ((30 - 0) * 2 + 100, (40 - 50) * 2 + 0) = (160, -20).
        EXPECT_EQ((view.*row.map)({30, 40}), row.expected) << row.name;
    }
}

// The first write of each row may emit; the spies are created after it, so only the identical
// second write is measured.
TEST_F(ImageView, RepeatedWritesEmitNothing) {
    Show(640, 480, 320, 480);
    struct Write {
        const char* name;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"zoomID", [&] { view.SetZoomID(static_cast<int>(ZoomID::Factor2)); }},
        {"zoomFactor", [&] { view.SetZoomFactor(3.0); }},
        {"viewAnchor",
         [&] {
             view.SetViewAnchor({5, 6});
         }},
        {"imageAnchor",
         [&] {
             view.SetImageAnchor({7, 8});
         }},
        {"uploadMode", [&] { view.SetUploadMode(static_cast<int>(UploadMode::Viewport)); }},
    };
    for (const Write& w : writes) {
        w.write();
        auto spies = SpyAll();
        w.write();
        EXPECT_EQ(Emitted(spies), 0) << w.name;
    }
}

TEST_F(ImageView, ZoomWritesLeavePanorama) {
    Show(640, 480, 320, 480);
    QSignalSpy zoom(&view, &TestView::NotifyZoom);
    // A free factor leaves the Panorama id for Custom; at 3 the image overflows both axes, so the
    // target fills the whole view.
    view.SetZoomFactor(3.0);
    EXPECT_EQ(view.ZoomIDValue(), static_cast<int>(ZoomID::Custom));
    EXPECT_EQ(view.TargetRect(), QRectF(0, 0, 320, 480));
    EXPECT_GE(zoom.count(), 1);

    // Panorama comes back with the fit factor it knows.
    view.SetZoomID(static_cast<int>(ZoomID::Panorama));
    EXPECT_DOUBLE_EQ(view.ZoomFactor(), 0.5);
    EXPECT_EQ(view.TargetRect(), QRectF(0, 120, 320, 240));
}

TEST_F(ImageView, UploadModeTakesEffectAtTheNextRefresh) {
    view.setSize({320, 480});
    view.SetImage(&controller);
    controller.Refresh(MakeImage(640, 480, 1, ZRCIMG_DT_UINT8,
                                 [](int, int x, int y) { return (x * 7 + y * 3) % 256; }));
    const auto painted = [&] {
        QImage screen(320, 480, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        view.paint(&painter);
        return screen;
    };
    // The buffer size before the mode change, which the change alone must not alter.
    const QSize before = view.Dispatcher().BufferSize();
    const QImage shown = painted();
    view.SetUploadMode(static_cast<int>(UploadMode::Viewport));
    EXPECT_EQ(view.Dispatcher().BufferSize(), before);
    EXPECT_EQ(painted(), shown) << "nothing changes on screen before the next Refresh";
    view.Refresh();
    // After Refresh the buffer matches the 320 x 240 target rectangle at factor 0.5.
    EXPECT_EQ(view.Dispatcher().BufferSize(), QSize(320, 240));
    // One buffer pixel a view pixel: view (160, 240) shows image (321, 241).
    EXPECT_EQ(painted().pixel(160, 240), qRgb(154, 154, 154));

    // 7 is not accepted as a mode, so the previous mode stays.
    view.SetUploadMode(7);
    EXPECT_EQ(view.UploadModeValue(), static_cast<int>(UploadMode::Viewport));
}

TEST_F(ImageView, HoverAtTheRightEdgeReadsTheLastColumn) {
    view.setSize({400, 200});
    controller.Refresh(
        MakeImage(4, 2, 1, ZRCIMG_DT_UINT8, [](int, int x, int y) { return 10 * y + x; }));
    view.SetImage(&controller);
    // min(400 / 4, 200 / 2) = 100, so the 4 x 2 image fills the view exactly.
    ASSERT_DOUBLE_EQ(view.ZoomFactor(), 100.0);
    QSignalSpy hover(&view, &TestView::NotifyHover);

    // View (400, 150) is image (4, 1.5); x 4 is the right edge, which reads column 3, row 1: 10 *
    // 1 + 3 = 13.
    view.Hover({400, 150});
    EXPECT_EQ(view.HoverPosition(), QPointF(4, 1.5));
    EXPECT_EQ(view.HoverPixel(), QVector<double>{13});
    view.Hover({400, 150});
    view.Hover({401, 150});  // outside the image: unchanged
    // The repeated hover and the hover outside the image emit nothing, so only the first one
    // counts.
    EXPECT_EQ(hover.count(), 1);
    EXPECT_EQ(view.HoverPosition(), QPointF(4, 1.5));

    // A smaller image leaves the hover position outside it.
    controller.Refresh(MakeGray(2, 1));
    // The 2 x 1 image has no pixel at (4, 1.5), so the readout is empty while the position is
    // kept.
    EXPECT_TRUE(view.HoverPixel().isEmpty());
}

TEST_F(ImageView, WritingAnObjectThatIsNoControllerLeavesNone) {
    Show(64, 48, 64, 48);
    QObject other;
    // A null write is ignored and the controller stays.
    view.SetImage(nullptr);
    EXPECT_EQ(view.Image(), &controller);
    // An object that is not a controller clears the image and detaches from the former controller.
    view.SetImage(&other);
    EXPECT_EQ(view.Image(), nullptr);
    // The former controller no longer refreshes the view.
    controller.Refresh(MakeGray(32, 16));
    EXPECT_EQ(view.ImageRect(), QRectF(0, 0, 64, 48));
}

}  // namespace
