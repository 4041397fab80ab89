/*
 * Tests how the device layer behaves across threads. They cover a stream wait ended by an abort
 * from another thread, lost-frame notifications raised while nobody takes the images, and node
 * update handlers run by direct, nested and foreign changes, by a locked node, and by a node being
 * destroyed. Each fixture holds a LiveHandleCheck, so every test also fails if it ends with a
 * different number of live kit handles than it started with.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "support/kit_objects.h"
#include "support/mock_camera.h"
#include "test_support/timing.h"
#include "zrb/driver/genicam_device.h"
#include "zrb/driver/image_stream.h"
#include "zrb/genapi/node_map.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Zrb::KitHandle;
using Zrb::WaitStatus;
using Zrb::Driver::ImageStream;
namespace GenApi = Zrb::GenApi;

class AbortTest : public ::testing::Test {
protected:
    std::shared_ptr<ImageStream> openStream(const char* deviceId) {
        // The KitHandle from OpenDevice is a temporary destroyed at the end of this full
        // expression, after Create has returned; device_ keeps the created device for the whole
        // test.
        device_ = Zrb::Driver::GenICamDevice::Create(camera_.OpenDevice(deviceId).get());
        // Null if stream 0 of the device is not an ImageStream.
        return std::dynamic_pointer_cast<ImageStream>(device_->Stream(0));
    }

    Zrb::Test::MockCamera camera_;
    // Declared after camera_ and before device_: members are destroyed in reverse order, so
    // device_ is released before the handle count is compared, and the mock workspace goes last.
    Zrb::Test::LiveHandleCheck handles_;
    std::shared_ptr<Zrb::Device> device_;
};

TEST_F(AbortTest, AnAbortFromAnotherThreadEndsThePendingWait) {
    // The slow camera's first image is due ten seconds after the start.
    auto stream = openStream("Slow");
    // Three rounds show that a stream can be started again after an abort and aborted again.
    for (int round = 0; round < 3; ++round) {
        stream->Start();
        std::atomic<Clock::rep> abortedAt{0};
        std::atomic<bool> aborted{false};
        std::thread aborter([&] {
            std::this_thread::sleep_for(200ms);
            // Stored as a tick count so it can cross to the main thread through an atomic; it is
            // read back only after the join.
            abortedAt = Clock::now().time_since_epoch().count();
            aborted = stream->TryAbort();
        });
        // The bound equals the slow camera's first-image delay, so only the abort can end the wait
        // early.
        const Zrb::WaitResult result = stream->WaitFor(10.0);
        const Clock::time_point returned = Clock::now();
        aborter.join();
        EXPECT_TRUE(aborted);
        EXPECT_EQ(result.status, WaitStatus::Abort);
        EXPECT_EQ(result.image, nullptr);
        // Measured from the moment of the abort rather than from the start, so the aborter's 200
        // ms sleep does not count against the bound.
        EXPECT_LT(returned - Clock::time_point(Clock::duration(abortedAt.load())),
                  TestSupport::promptly(100ms));
        EXPECT_FALSE(stream->IsRunning());
    }
}

TEST_F(AbortTest, AnAbortBeforeTheWaitStillEndsIt) {
    auto stream = openStream("Slow");
    stream->Start();
    // Joined before WaitFor, so the abort has certainly happened before the wait begins, and the
    // wait must still see it.
    std::thread aborter([&] { stream->TryAbort(); });
    aborter.join();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(stream->WaitFor(10.0).status, WaitStatus::Abort);
    EXPECT_LT(Clock::now() - start, TestSupport::promptly(100ms));
}

TEST_F(AbortTest, LostFrameNotificationsComeFromTheCamerasThread) {
    auto stream = openStream("Camera");
    // ASSERT ends the test here if the device offers no transfer notifications.
    auto transfer = device_->Notifications(Zrb::NotificationSources::Transfer);
    ASSERT_NE(transfer, nullptr);
    std::atomic<int> lost{0};
    // The callback runs on the camera's thread, hence the atomic counter; the cookie is what
    // Unsubscribe needs.
    const uint64_t cookie = transfer->Subscribe([&](const Zrb::NotifyArgs& args) {
        if (args.event == ZRCDRIVER_EVENT_FRAME_LOST) {
            ++lost;
        }
    });
    // Nobody takes the images: the camera drops the oldest one from the
    // fifth on.
    stream->Start();
    // Polls every 5 ms for at most 10 s; at 100 images a second the fifth image arrives about 50
    // ms after the start.
    const Clock::time_point deadline = Clock::now() + 10s;
    while (lost == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    // Unsubscribed while lost is still alive, so the camera thread cannot call the lambda after
    // its captures are gone.
    transfer->Unsubscribe(cookie);
    stream->Stop();
    EXPECT_GT(lost.load(), 0);
}

class UpdateHandlerTest : public ::testing::Test {
protected:
    // Declared before map_, so the map is destroyed first and its handles are already released
    // when the count is compared.
    Zrb::Test::LiveHandleCheck handles_;
    // Each test gets a fresh map whose integer node Width starts at 640.
    std::shared_ptr<GenApi::NodeMap> map_ = GenApi::NodeMap::Create(
        Zrb::Test::BuildNodeMap({{"Width", ZRGENAPI_NODE_INTEGER, 0, L"640"}}), L"Test", nullptr);
};

TEST_F(UpdateHandlerTest, RunForEveryChangeWithTheNode) {
    auto node = map_->Node<GenApi::IntegerNode>(L"Width");
    int calls = 0;
    int64_t seen = 0;
    node->AddUpdateHandler([&](GenApi::Node& changed) {
        EXPECT_EQ(&changed, node.get());
        seen = dynamic_cast<GenApi::IntegerNode&>(changed).GetValue();
        ++calls;
    });
    node->FromString(L"320");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 320);
    // A change made through another handle of the node reaches it too.
    KitHandle other;
    // A second, raw handle of the same node, changed through the C API rather than through the
    // wrapper.
    ASSERT_EQ(ZRGenApiGetNode(map_->Handle(), "Width", other.out()), 0);
    ASSERT_EQ(ZRGenApiSetInteger(other.get(), 100), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, 100);
}

TEST_F(UpdateHandlerTest, WhatAHandlerThrowsIsDropped) {
    auto node = map_->Node<GenApi::IntegerNode>(L"Width");
    int calls = 0;
    // One handler throws a std::exception and one throws a plain int; the third must still run,
    // and the change must still be applied.
    node->AddUpdateHandler([](GenApi::Node&) { throw std::runtime_error("handler failed"); });
    node->AddUpdateHandler([](GenApi::Node&) { throw 42; });
    node->AddUpdateHandler([&](GenApi::Node&) { ++calls; });
    EXPECT_NO_THROW(node->FromString(L"1"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->GetValue(), 1);
}

TEST_F(UpdateHandlerTest, AHandlerMayChangeItsNodeAndAddHandlers) {
    auto node = map_->Node<GenApi::IntegerNode>(L"Width");
    int later = 0;
    bool added = false;
    node->AddUpdateHandler([&](GenApi::Node& changed) {
        auto& width = dynamic_cast<GenApi::IntegerNode&>(changed);
        if (width.GetValue() == 1) {
            // The nested FromString runs the handler again with value 2, which takes neither
            // branch, so the recursion stops after one level.
            width.FromString(L"2");  // a change from inside a change
        }
        if (!added) {
            added = true;
            width.AddUpdateHandler([&](GenApi::Node&) { ++later; });
        }
    });
    node->FromString(L"1");
    EXPECT_EQ(node->GetValue(), 2);
    // The count is taken here, so the test does not depend on whether the handler added during the
    // first change also ran for that change or for the nested one.
    const int before = later;
    node->FromString(L"3");
    EXPECT_EQ(later, before + 1);
}

TEST_F(UpdateHandlerTest, RunUnderTheNodesMutex) {
    auto node = map_->Node<GenApi::IntegerNode>(L"Width");
    std::atomic<bool> called{false};
    node->AddUpdateHandler([&](GenApi::Node&) { called = true; });
    std::thread writer;
    {
        // While this lock is held the writer's FromString must not reach its handlers; the 100 ms
        // sleep gives it time to try.
        auto lock = node->Lock();
        writer = std::thread([&] { node->FromString(L"5"); });
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(called);
    }
    // Once the lock is released the write finishes, and by the time join returns the handler has
    // run.
    writer.join();
    EXPECT_TRUE(called);
}

TEST_F(UpdateHandlerTest, NoHandlerRunsOnceItsNodeIsGone) {
    KitHandle raw;
    ASSERT_EQ(ZRGenApiGetNode(map_->Handle(), "Width", raw.out()), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Writes through the raw handle, cycling 0 to 999 so consecutive values always differ.
        for (int64_t value = 0; !stop; value = (value + 1) % 1000) {
            ZRGenApiSetInteger(raw.get(), value);
        }
    });
    for (int round = 0; round < 20; ++round) {
        auto node = map_->Node<GenApi::IntegerNode>(L"Width");
        std::atomic<int> calls{0};
        // The handler reads the node's dynamic type: it must never meet a
        // node whose destruction has begun.
        node->AddUpdateHandler([&](GenApi::Node& changed) {
            if (dynamic_cast<GenApi::IntegerNode*>(&changed) != nullptr) {
                ++calls;
            }
        });
        const Clock::time_point deadline = Clock::now() + 10s;
        // Waits until a change has reached this round's handler, so the reset below races with
        // writes that are still going on.
        while (calls == 0 && Clock::now() < deadline) {
            std::this_thread::yield();
        }
        EXPECT_GT(calls.load(), 0);
        node.reset();  // its handler refers to `calls`, which goes next
    }
    // The writer is stopped and joined before the locals go: destroying a joinable std::thread
    // terminates the program, and raw must outlive the writer's last call.
    stop = true;
    writer.join();
}

}  // namespace
