// Labels glued to image positions of a view.
#include "zrb/ui/ImageLabelItem.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ui_test_support.h"
#include "zrb/ui/ImageController.h"

namespace {

using Zrb::UI::LabelScale;
using Zrb::UI::ZoomID;
using Zrb::UI::Quick::ImageController;
using Zrb::UI::Quick::ImageLabelItem;
using Zrb::UI::Test::MakeGray;
using Zrb::UI::Test::TestView;

// A view at zoom 2 panned to the given source corner; the target corner
// follows from the sizes (a view cannot offset both the source and the
// target on the same axis).
struct Placement {
    const char* name;
    // Image size in pixels; at zoom 2 it covers twice this many view pixels on each axis.
    int imageWidth, imageHeight;
    double viewWidth, viewHeight;
    QPointF pan;  // view pixels
    // Top-left corners the setup must reach: source in image pixels, target in view pixels.
    QPointF source, target;
    QPointF expected;  // of image (100, 50)
};

class LabelPlacement : public ::testing::TestWithParam<Placement> {
protected:
    void SetUp() override {
        const Placement& p = GetParam();
        // The size is set before the image arrives, so the first fit already uses the final view
        // size.
        view.setSize({p.viewWidth, p.viewHeight});
        view.SetImage(&controller);
        controller.Refresh(MakeGray(p.imageWidth, p.imageHeight));
        view.SetZoomID(static_cast<int>(ZoomID::Factor2));
        // A negative pan moves the source forward: in the first case -80 view pixels at zoom 2 is
        // 40 image pixels, so the source starts at x = 40.
        view.TryTranslate(p.pan);
        // ASSERT in SetUp stops the test, so a wrong placement is reported here and not as a label
        // error.
        ASSERT_EQ(view.SourceRect().topLeft(), p.source) << p.name;
        ASSERT_EQ(view.TargetRect().topLeft(), p.target) << p.name;
    }

    ImageController controller;
    TestView view;
};

TEST_P(LabelPlacement, SitsOnItsImagePointAndScalesWhenOn) {
    const Placement& p = GetParam();
    // The item's parent is the view, but it only follows a view once SetImageView names one; until
    // then it stays at the origin.
    ImageLabelItem label(&view);
    label.SetImageX(100);
    label.SetImageY(50);
    label.SetLabelScale(static_cast<int>(LabelScale::On));
    EXPECT_EQ(label.position(), QPointF()) << "no view yet";
    EXPECT_EQ(label.scale(), 1.0);

    label.SetImageView(&view);
    // First case: ((100 - 40) * 2 + 0, (50 - 0) * 2 + 10) = (120, 110); second: ((100 - 0) * 2 +
    // 10, (50 - 20) * 2 + 0) = (210, 60).
    EXPECT_EQ(label.position(), p.expected) << p.name;
    // With LabelScale On the scale equals the view's zoom factor, 2 here.
    EXPECT_EQ(label.scale(), 2.0);
    label.SetLabelScale(static_cast<int>(LabelScale::Off));
    EXPECT_EQ(label.scale(), 1.0);

    // It follows the view's zoom and panning.
    label.SetLabelScale(static_cast<int>(LabelScale::On));
    view.SetZoomID(static_cast<int>(ZoomID::Factor4));
    EXPECT_EQ(label.scale(), 4.0);
    EXPECT_EQ(label.position(), view.MapImageToView({100, 50}));
    view.TryTranslate({-8, -8});
    EXPECT_EQ(label.position(), view.MapImageToView({100, 50}));
}

INSTANTIATE_TEST_SUITE_P(
    ImageLabel, LabelPlacement,
    ::testing::Values(
        Placement{"source x, target y", 200, 100, 200, 220, {-80, 0}, {40, 0}, {0, 10}, {120, 110}},
        Placement{"target x, source y", 100, 300, 220, 400, {0, -40}, {0, 20}, {10, 0}, {210, 60}}),
    [](const auto& info) { return info.index == 0 ? "SourceX" : "SourceY"; });

TEST(ImageLabel, WithoutAViewStaysAtTheOriginUnscaled) {
    ImageLabelItem label;
    label.SetLabelScale(static_cast<int>(LabelScale::On));
    label.SetImageX(100);
    label.SetImageY(50);
    EXPECT_EQ(label.position(), QPointF());
    EXPECT_EQ(label.scale(), 1.0);
    // With a TopLeft transform origin, scaling grows the label away from its position, so its
    // corner stays on the image point.
    EXPECT_EQ(label.transformOrigin(), QQuickItem::TopLeft);
}

TEST(ImageLabel, RepeatedWritesEmitOnce) {
    ImageLabelItem label;
    QSignalSpy x(&label, &ImageLabelItem::NotifyImageX);
    QSignalSpy y(&label, &ImageLabelItem::NotifyImageY);
    QSignalSpy scale(&label, &ImageLabelItem::NotifyLabelScale);
    QSignalSpy view(&label, &ImageLabelItem::NotifyImageView);
    TestView imageView;
    // The second pass writes the same four values again, and none of them may emit a second time.
    for (int i = 0; i < 2; ++i) {
        label.SetImageX(3);
        label.SetImageY(4);
        label.SetLabelScale(static_cast<int>(LabelScale::On));
        label.SetImageView(&imageView);
    }
    EXPECT_EQ(x.count(), 1);
    EXPECT_EQ(y.count(), 1);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(view.count(), 1);
}

// Both views show a 100 x 100 image in 100 x 100 at factor 1, so image x 10 sits at view x 10.
TEST(ImageLabel, ALabelMovedToAnotherViewNoLongerFollowsTheFirst) {
    ImageController controller;
    TestView first;
    TestView second;
    for (TestView* v : {&first, &second}) {
        v->setSize({100, 100});
        v->SetImage(&controller);
    }
    controller.Refresh(MakeGray(100, 100));
    ImageLabelItem label;
    label.SetImageX(10);
    label.SetImageView(&first);
    label.SetImageView(&second);
    first.SetZoomID(static_cast<int>(ZoomID::Factor4));
    // If the label still followed the first view, zoom 4 would have moved it to x 40.
    EXPECT_EQ(label.x(), 10.0);
}

}  // namespace
