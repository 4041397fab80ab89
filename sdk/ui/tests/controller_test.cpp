// The controller: its image slot, its properties and how its signal reaches
// views from the GUI thread and from a producer thread.
#include "zrb/ui/ImageController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <string>
#include <thread>

#include "kit_test/kit_faults.h"
#include "test_support/critical_log.h"
#include "ui_test_support.h"

namespace {

using Zrb::UI::Quick::ImageController;
using Zrb::UI::Test::MakeGray;
using Zrb::UI::Test::MakeImage;

TEST(ImageController, WithoutAnImageEverythingIsZero) {
    ImageController controller;
    EXPECT_EQ(controller.CurrentImage(), nullptr);
    EXPECT_EQ(controller.property("width").toInt(), 0);
    EXPECT_EQ(controller.property("height").toInt(), 0);
    EXPECT_EQ(controller.property("planesCount").toInt(), 0);
    EXPECT_FALSE(controller.HasImage());
}

TEST(ImageController, RefreshSetsTheImageAndSignals) {
    ImageController controller;
    QSignalSpy refreshed(&controller, &ImageController::NotifyRefreshImage);
    const auto image = MakeImage(7, 5, 3, ZRCIMG_DT_UINT8, [](int, int, int) { return 0; });
    controller.Refresh(image);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(controller.CurrentImage(), image);
    EXPECT_EQ(controller.property("width").toInt(), 7);
    EXPECT_EQ(controller.property("height").toInt(), 5);
    EXPECT_EQ(controller.property("planesCount").toInt(), 3);
}

// Counts only what a null Refresh does, after a real image is in place.
TEST(ImageController, ANullRefreshIsIgnored) {
    ImageController controller;
    const auto image = MakeGray(4, 4);
    controller.Refresh(image);
    // The spy is attached after the first Refresh, so that Refresh's own emission is not counted.
    QSignalSpy refreshed(&controller, &ImageController::NotifyRefreshImage);
    controller.Refresh(nullptr);
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_EQ(controller.CurrentImage(), image);
}

TEST(ImageController, ClearDropsTheImageAndTellsTheViews) {
    ImageController controller;
    QSignalSpy refreshed(&controller, &ImageController::NotifyRefreshImage);
    controller.Clear();
    EXPECT_EQ(refreshed.count(), 0);

    auto image = MakeGray(4, 3);
    controller.Refresh(image);
    controller.Clear();
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_FALSE(controller.HasImage());
    EXPECT_EQ(controller.property("width").toInt(), 0);
    // A use count of 1 shows that, after Clear, the controller holds no share of the image.
    EXPECT_EQ(image.use_count(), 1);

    // From another thread as Refresh: one delivery, queued.
    controller.Refresh(image);
    // The Refresh in the test thread emitted at once, giving 3. The Clear from another thread only
    // queues a delivery, and processEvents runs it to reach 4.
    std::thread([&] { controller.Clear(); }).join();
    EXPECT_EQ(refreshed.count(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 4);
    EXPECT_EQ(controller.CurrentImage(), nullptr);
}

TEST(ImageController, AnImageThatCannotTellItsSizeReadsAsZeroAndIsLogged) {
    ImageController controller;
    controller.Refresh(MakeImage(7, 5, 3, ZRCIMG_DT_UINT8, [](int, int, int) { return 0; }));
    const struct {
        const char* entry;
        const char* property;
        const char* logged;
    } cases[] = {
        {"ZRCImgWidth", "width", "ImageController: cannot read the image's width: "},
        {"ZRCImgHeight", "height", "ImageController: cannot read the image's height: "},
        {"ZRCImgPlaneCount", "planesCount",
         "ImageController: cannot read the image's number of planes: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        TestSupport::CriticalLog log;
        // Each kit entry point is made to fail in turn. The property then reads 0, and exactly one
        // critical message names the failed call.
        Contracts::Kit::Test::FailKitCall(c.entry, static_cast<int32_t>(ZRB_E_FAIL));
        EXPECT_EQ(controller.property(c.property).toInt(), 0);
        // Faults are cleared before the next case, so once the kit works again the width reads 7
        // as before.
        Contracts::Kit::Test::ClearKitFaults();
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0], std::string(c.logged) + "injected failure of " + c.entry);
    }
    EXPECT_EQ(controller.property("width").toInt(), 7);
}

TEST(ImageController, AProducerThreadQueuesOneDeliveryForTheNewestImage) {
    ImageController controller;
    QSignalSpy refreshed(&controller, &ImageController::NotifyRefreshImage);
    std::shared_ptr<Zrb::Image> last;
    std::thread producer([&] {
        // Fifty images of widths 1 to 50 are published from the producer thread, and throughout
        // the test expects at most one delivery waiting.
        for (int i = 1; i <= 50; ++i) {
            last = MakeGray(i, 1);
            controller.Refresh(last);
            EXPECT_LE(controller.PendingDeliveries(), 1);
        }
    });
    producer.join();
    // Without event processing, no signal is emitted in the test thread while the producer runs.
    EXPECT_EQ(refreshed.count(), 0) << "delivered in the controller's thread only";
    EXPECT_EQ(controller.PendingDeliveries(), 1);

    // One pass of the event loop runs the single queued delivery, which emits once and reports the
    // newest image: width 50, the last one made.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(controller.PendingDeliveries(), 0);
    EXPECT_EQ(controller.property("width").toInt(), 50);
    EXPECT_EQ(controller.CurrentImage(), last);
}

TEST(ImageController, ARefreshInItsOwnThreadJoinsAWaitingDelivery) {
    ImageController controller;
    QSignalSpy refreshed(&controller, &ImageController::NotifyRefreshImage);
    // The other thread's Refresh leaves a delivery waiting. The Refresh in the test thread then
    // emits nothing itself, and the waiting delivery later reports that newest image.
    std::thread([&] { controller.Refresh(MakeGray(1, 1)); }).join();
    const auto newest = MakeGray(2, 1);
    controller.Refresh(newest);
    EXPECT_EQ(refreshed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(controller.CurrentImage(), newest);

    controller.Refresh(MakeGray(3, 1));
    EXPECT_EQ(refreshed.count(), 2) << "nothing waiting: emitted at once";
}

// Both views are given the same controller, and each has its 12 by 8 image rectangle as soon as
// Refresh returns in the GUI thread, with no event processing.
TEST(ImageController, ConnectedViewsShowTheNewImage) {
    ImageController controller;
    Zrb::UI::Test::TestView first;
    Zrb::UI::Test::TestView second;
    first.SetImage(&controller);
    second.SetImage(&controller);
    controller.Refresh(MakeGray(12, 8));
    EXPECT_EQ(first.ImageRect(), QRectF(0, 0, 12, 8));
    EXPECT_EQ(second.ImageRect(), QRectF(0, 0, 12, 8));
}

}  // namespace
