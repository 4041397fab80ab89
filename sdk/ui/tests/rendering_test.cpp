// The QML module as a workspace uses it, rendered: needs an X server
// (xvfb-run -a). A producer thread feeds the controller while the window
// shows it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "ZRCImg.h"
#include "ui_test_support.h"
#include "zrb/ui/ImageController.h"
#include "zrb/ui/ImageLabelItem.h"
#include "zrb/ui/ImageViewItem.h"

namespace {

using Zrb::UI::Quick::ImageController;
using Zrb::UI::Quick::ImageLabelItem;
using Zrb::UI::Quick::ImageViewItem;

// 100 x 50, three planes: red on the left half, blue on the right.
std::shared_ptr<Zrb::Image> HalvesImage() {
    // Plane 0 is 255 on the left half and plane 2 is 255 on the right half, so with three planes
    // the left half shows red and the right half blue.
    return Zrb::UI::Test::MakeImage(100, 50, 3, ZRCIMG_DT_UINT8, [](int plane, int x, int) {
        const bool left = x < 50;
        return (plane == 0 && left) || (plane == 2 && !left) ? 255 : 0;
    });
}

// Allows 8 levels per channel for filtering and colour conversion; alpha is not compared.
bool Near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) <= 8 &&
           std::abs(seen.green() - expected.green()) <= 8 &&
           std::abs(seen.blue() - expected.blue()) <= 8;
}

class Rendering : public ::testing::Test {
protected:
    void SetUp() override {
        // grabWindow needs a real platform, so the test is skipped on any other.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server (xvfb-run -a), not "
                         << QGuiApplication::platformName().toStdString();
        }
        // The context property must be set before load so the QML's bindings find the controller.
        engine.rootContext()->setContextProperty("controller", &controller);
        engine.load(QUrl::fromLocalFile(ZR_TEST_DIR "/qml/rendering.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
        ASSERT_NE(window, nullptr);
        view = window->findChild<ImageViewItem*>("view");
        label = window->findChild<ImageLabelItem*>("label");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(label, nullptr);
        // Until the window is exposed nothing has been rendered that could be grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QColor PixelAt(const QImage& grab, QPointF viewPoint) const {
        // Grabs are in device pixels, so scene coordinates are scaled by the window's device pixel
        // ratio.
        const QPointF p = view->mapToScene(viewPoint) * window->devicePixelRatio();
        return grab.pixelColor(p.toPoint());
    }

    // Declared before the engine, so it is destroyed after the engine and the QML objects that use
    // it.
    ImageController controller;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    ImageViewItem* view = nullptr;
    ImageLabelItem* label = nullptr;
};

TEST_F(Rendering, PaintsTheImageAndTheLabelFedFromAnotherThread) {
    std::atomic<bool> stop = false;
    std::thread producer([&] {
        // Refresh is called from a second thread every 5 ms while the GUI thread renders.
        while (!stop) {
            controller.Refresh(HalvesImage());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const bool shown = QTest::qWaitFor([&] { return view->ImageRect() == QRectF(0, 0, 100, 50); });
    QTest::qWait(100);
    stop = true;
    producer.join();
    // Processes deliveries still queued from the last refreshes before the geometry is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);
    // The QML puts the view in Viewport mode.
    EXPECT_EQ(view->UploadModeValue(), static_cast<int>(Zrb::UI::UploadMode::Viewport));

    // Panorama 4: the image fills (0, 50) to (400, 250).
    ASSERT_EQ(view->TargetRect(), QRectF(0, 50, 400, 200));
    const QColor lime(0x69, 0xAF, 0x44);  // the label's BrandGuide.coolLime

    QImage grab = window->grabWindow();
    EXPECT_TRUE(Near(PixelAt(grab, {100, 200}), Qt::red));
    EXPECT_TRUE(Near(PixelAt(grab, {300, 200}), Qt::blue));
    EXPECT_TRUE(Near(PixelAt(grab, {200, 20}), Qt::black)) << "outside the target rectangle";
    // The label: image (20, 10) at (80, 90), 10 x 10 scaled by 4.
    EXPECT_EQ(label->position(), QPointF(80, 90));
    EXPECT_TRUE(Near(PixelAt(grab, {100, 110}), lime));
    EXPECT_TRUE(Near(PixelAt(grab, {130, 110}), Qt::red)) << "right of the label";

    // One step in: factor 8 from the image's corner, label at (160, 80), 80 x 80.
    ASSERT_TRUE(view->TryZoomIn());
    ASSERT_DOUBLE_EQ(view->ZoomFactor(), 8.0);
    grab = window->grabWindow();
    // At factor 8 with source and target corners at the origin, (20, 10) maps to (160, 80), and
    // the label covers 160 to 240 by 80 to 160.
    EXPECT_EQ(label->position(), QPointF(160, 80));
    EXPECT_TRUE(Near(PixelAt(grab, {230, 150}), lime));
    EXPECT_TRUE(Near(PixelAt(grab, {100, 110}), Qt::red)) << "where the label was";
    // View (390, 290) is image (48.75, 36.25), still in the red half.
    EXPECT_TRUE(Near(PixelAt(grab, {390, 290}), Qt::red));
}

}  // namespace
