// Acquisition across threads; this suite also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "driver_test_support.h"
#include "kit_test/mock_workspace.h"

using namespace Contracts::Kit::Test;
using Clock = std::chrono::steady_clock;

namespace {

// Members initialise in declaration order, so the workspace exists before the device is opened and
// the stream is taken from that device.
class AcquisitionThreadsTest : public ::testing::Test {
protected:
    MockWorkspace workspace;
    Handle device = openFirstMockDevice();
    Handle stream = streamOf(device.get());
};

TEST_F(AcquisitionThreadsTest, AnAbortFromAnotherThreadWakesAPendingWaitAtOnce) {
    // The first image is due ten seconds after the start, so the wait below is still
    // pending when the abort comes, however slowly a loaded machine runs this.
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0.1");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    ASSERT_EQ(ZRCDriverStreamIsRunning(stream.get()), 1);

    Clock::time_point returned;
    // std::launch::async forces a real thread; returned is written there and read only after
    // waiter.get(), which orders the two accesses.
    auto waiter = std::async(std::launch::async, [&] {
        Handle composite;
        const int32_t status = ZRCDriverStreamWait(stream.get(), 10000, composite.out());
        returned = Clock::now();
        return status;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto aborted = Clock::now();
    ASSERT_EQ(ZRCDriverStreamTryAbort(stream.get()), 1);
    EXPECT_EQ(waiter.get(), ZRCDRIVER_WAIT_ABORT);
    // A few milliseconds normally; the bound leaves room for a loaded machine and
    // still lies far below the first image and the wait's own timeout.
    EXPECT_LT(returned - aborted, std::chrono::milliseconds(1000));
}

// No acquisition is ever started; all three waits must be woken by one AcquisitionAbort within a
// second, far below their 10 s timeout.
TEST_F(AcquisitionThreadsTest, AbortWakesEveryWaiterOfAStreamThatNeverStarted) {
    std::vector<std::future<int32_t>> waiters;
    for (int i = 0; i < 3; ++i) {
        // The lambdas capture the fixture's stream by reference; every future is drained by get()
        // before the fixture is destroyed.
        waiters.push_back(std::async(std::launch::async, [&] {
            Handle composite;
            return ZRCDriverStreamWait(stream.get(), 10000, composite.out());
        }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    ASSERT_EQ(ZRCDriverAcquisitionAbort(stream.get()), 0);
    for (auto& waiter : waiters) {
        EXPECT_EQ(waiter.get(), ZRCDRIVER_WAIT_ABORT);
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
}

// Two threads take up to 50 frames each; the set rejects any FrameID seen twice, and exactly 100
// distinct ids means neither thread stalled or lost its share.
TEST_F(AcquisitionThreadsTest, ConcurrentWaitersShareTheImagesWithoutDuplicates) {
    setText(device.get(), "Device", "Width", L"32");
    setText(device.get(), "Device", "Height", L"32");
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    const auto collect = [&] {
        std::vector<int64_t> ids;
        for (int i = 0; i < 50; ++i) {
            Handle composite;
            // Any status but OK ends that thread's loop, so a stalled stream shrinks the count
            // instead of hanging the test.
            if (ZRCDriverStreamWait(stream.get(), 5000, composite.out()) != ZRCDRIVER_WAIT_OK) {
                break;
            }
            ids.push_back(integerOf(composite.get(), "VinBuffer", "FrameID"));
        }
        return ids;
    };
    auto first = std::async(std::launch::async, collect);
    auto second = std::async(std::launch::async, collect);
    std::set<int64_t> all;
    for (auto* future : {&first, &second}) {
        for (int64_t id : future->get()) {
            EXPECT_TRUE(all.insert(id).second) << "frame " << id << " delivered twice";
        }
    }
    EXPECT_EQ(all.size(), 100u);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
}

// Start and abort alternate 20 times, 1 ms apart, while another thread keeps polling with a 5 ms
// timeout; every result is ignored, so the test fails only by crashing, hanging or a data race
// found by the sanitizer.
TEST_F(AcquisitionThreadsTest, StartStopAndReleaseRaceWithoutHarm) {
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
    // done is atomic because the polling thread reads it while the test thread sets it.
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        while (!done) {
            Handle composite;
            ZRCDriverStreamWait(stream.get(), 5, composite.out());
        }
    });
    for (int i = 0; i < 20; ++i) {
        ZRCDriverAcquisitionStart(stream.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ZRCDriverAcquisitionAbort(stream.get());
    }
    done = true;
    waiter.join();
}

}  // namespace
