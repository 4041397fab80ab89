/*
 * Runs ScriptEngine against scripts written into the fixture's workspace and checks continuous
 * acquisition through an EngineRecorder, which collects the engine's states, results, errors and
 * failures. The tests cover the action flags and their state reports across start and stop, and
 * image counts and window rates under a fake clock. They also cover processing errors that let a
 * run go on, wait timeouts, how promptly stop and destruction end a pending wait, and aborting a
 * single image. The last tests cover failures inside a run and stopping from the error callback.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_recorder.h"
#include "support/outcome_assertions.h"
#include "support/script_test.h"
#include "test_support/timing.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace Quillbay;
using namespace Quillbay::Test;
using ::testing::HasSubstr;

// Adds a polling helper, since the stream starts and stops on the worker thread and its state can
// only be watched from outside.
class AcquisitionTest : public ScriptTest {
protected:
    // Until the stream is (or is no longer) running; false after 10 s.
    static bool WaitForRunning(const Zrb::Driver::ImageStream& stream, bool running) {
        const Clock::time_point deadline = Clock::now() + 10s;
        // Polled every millisecond; the deadline makes a stuck stream fail the assertion instead
        // of hanging the test.
        while (stream.IsRunning() != running) {
            if (Clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(AcquisitionTest, StartAndStopSwitchTheActionsAndReportEachChange) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(workspace_.WriteScript())));
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    EXPECT_EQ(engine.Actions(), kAcquiring);
    EXPECT_TRUE(engine.AcquisitionActive());
    // Three results are awaited first, so the run is shown to deliver images before the refusals
    // are checked.
    ASSERT_TRUE(recorder.WaitUntil([](auto results, auto) { return results >= 3; }));

    // What the disabled actions would do is refused meanwhile.
    EXPECT_EQ(ErrorText(engine.Snap()), "acquisition is running");
    EXPECT_EQ(ErrorText(engine.StartAcquisition()), "acquisition is running");
    EXPECT_EQ(ErrorText(engine.LoadScript(workspace_.WriteScript())), "acquisition is running");

    engine.StopAcquisition();
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_FALSE(engine.AcquisitionActive());
    EXPECT_FALSE(engine.Stream()->IsRunning());
    engine.StopAcquisition();  // nothing left to stop: no change

    // Loading, starting and the first stop each reported one state and the second stop added none,
    // so there are exactly three.
    const auto states = recorder.States();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].actions, kScriptLoaded);
    EXPECT_EQ(states[1].actions, kAcquiring);
    EXPECT_TRUE(states[1].acquisitionActive);
    EXPECT_EQ(states[2].actions, kScriptLoaded);
    EXPECT_FALSE(states[2].acquisitionActive);

    // A new run counts from 0 again.
    recorder.ClearResults();
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto results, auto) { return results >= 1; }));
    engine.StopAcquisition();
    // ClearResults dropped the first run's results, so the front result is the first image of the
    // new run; its count of 0 shows the counter restarts with each run.
    EXPECT_EQ(recorder.Results().front()->acquisition->imageCount, 0u);
}

TEST_F(AcquisitionTest, EveryImageCarriesItsCountAndTheRatesOfTheWindow) {
    // Images 7 ms apart by the engine's clock, whenever they come.
    EngineOptions options;
    auto ticks = std::make_shared<std::atomic<int64_t>>(0);
    // The counter is atomic because the clock is read on the worker thread. Post-increment yields
    // 0, 7 000 000, 14 000 000 ns and so on, one step per read.
    options.timing.clock = [ticks] { return 7'000'000 * (*ticks)++; };
    EngineRecorder recorder(options);
    ScriptEngine& engine = recorder.engine();
    const fs::path script = workspace_.WriteScript("return image, [(zrb.Point2D(1, 2), 'seen')]");
    ASSERT_TRUE(Succeeded(engine.LoadScript(script)));
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto results, auto) { return results >= 32; }));
    engine.StopAcquisition();

    const auto results = recorder.Results();
    // Results arrive in acquisition order, so the i-th result carries count i and the same image
    // as acquired, since the script returns its input.
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& acquisition = *results[i]->acquisition;
        EXPECT_EQ(acquisition.imageCount, i);
        EXPECT_EQ(results[i]->image, acquisition.image);
        ASSERT_EQ(results[i]->items.size(), 1u);
        EXPECT_EQ(results[i]->items[0].label, L"seen");
    }
    const auto rates = [&](std::size_t i) {
        return std::pair(results[i]->acquisition->fpsSample,
                         results[i]->acquisition->dataRateSample);
    };
    constexpr uint64_t kBytes = ScriptWorkspace::kImageBytes;
    // The first image alone spans no interval, so both rates are zero.
    EXPECT_EQ(rates(0), std::pair(0.0, uint64_t{0}));
    // One image of 768 bytes arrived in 7 ms: 109714.29 bytes a second.
    EXPECT_DOUBLE_EQ(rates(1).first, 1 / 0.007);
    EXPECT_EQ(rates(1).second, 109714u);
    // Adding 0.5 before truncating rounds to nearest, as the engine's std::round does, so
    // 109714.29 becomes 109714.
    EXPECT_EQ(rates(1).second, static_cast<uint64_t>(kBytes / 0.007 + 0.5));
    // Twenty-nine more in 203 ms, and from then on the window slides.
    for (std::size_t i : {29u, 30u, 31u}) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(rates(i).first, 29 / 0.203);
        EXPECT_EQ(rates(i).second, 109714u);  // 29 * 768 / 0.203 = 109714.29
    }
}

TEST_F(AcquisitionTest, AFailingProcessReachesTheErrorCallbackAndAcquisitionGoesOn) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    const fs::path script = workspace_.WriteScript(
        "self.count += 1\n"
        "if self.count % 2 == 0:\n"
        "    raise RuntimeError('image %d rejected' % self.count)\n"
        "return image, []",
        "count = 0");
    ASSERT_TRUE(Succeeded(engine.LoadScript(script)));
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    // Waiting for both counts means at least images 0 to 4 were handled.
    ASSERT_TRUE(
        recorder.WaitUntil([](auto results, auto errors) { return results >= 3 && errors >= 2; }));
    engine.StopAcquisition();

    // The script's counter makes every second call raise: call 2 handles image 1 and call 4
    // handles image 3. Results therefore carry counts 0, 2 and 4, and the failed images still use
    // up their counts.
    const auto errors = recorder.Errors();
    EXPECT_THAT(errors[0], HasSubstr("RuntimeError: image 2 rejected"));
    EXPECT_THAT(errors[1], HasSubstr("RuntimeError: image 4 rejected"));
    const auto results = recorder.Results();
    EXPECT_EQ(results[0]->acquisition->imageCount, 0u);
    EXPECT_EQ(results[1]->acquisition->imageCount, 2u);
    EXPECT_EQ(results[2]->acquisition->imageCount, 4u);
}

TEST_F(AcquisitionTest, AWaitTimeoutEndsTheRunQuietlyAndStopStillSucceeds) {
    const ScriptWorkspace slow({.framesPerSecond = ScriptWorkspace::kSlowCamera});
    EngineOptions options;
    // The slow camera cannot deliver within this 50 ms timeout, so the worker's wait times out and
    // the stream starts and then stops on its own.
    options.timing.waitTimeout = 50ms;
    EngineRecorder recorder(options);
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(slow.WriteScript())));
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(WaitForRunning(*engine.Stream(), true));
    ASSERT_TRUE(WaitForRunning(*engine.Stream(), false));  // timed out and aborted

    // The timeout reaches neither callback. The flags still say acquiring, since only SetAcquiring
    // changes them; Stop then returns them, which makes the third state.
    EXPECT_TRUE(recorder.Errors().empty());
    EXPECT_TRUE(recorder.Results().empty());
    EXPECT_EQ(engine.Actions(), kAcquiring);
    EXPECT_TRUE(engine.AcquisitionActive());
    engine.StopAcquisition();
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_EQ(recorder.States().size(), 3u);
}

TEST_F(AcquisitionTest, StopEndsAPendingWaitAtOnce) {
    const ScriptWorkspace slow({.framesPerSecond = ScriptWorkspace::kSlowCamera});
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(slow.WriteScript())));
    // Three rounds show that a run can be started again after each interrupted wait.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
        ASSERT_TRUE(WaitForRunning(*engine.Stream(), true));
        std::this_thread::sleep_for(20ms);  // into the wait
        const Clock::time_point stopping = Clock::now();
        engine.StopAcquisition();
        // Stop must end the wait long before the slow camera would deliver, within the bound from
        // TestSupport::promptly.
        EXPECT_LT(Clock::now() - stopping, TestSupport::promptly(100ms));
        EXPECT_FALSE(engine.Stream()->IsRunning());
    }
    EXPECT_TRUE(recorder.Errors().empty());
}

TEST_F(AcquisitionTest, ASingleImageAbortedMeanwhileFails) {
    const ScriptWorkspace slow({.framesPerSecond = ScriptWorkspace::kSlowCamera});
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(slow.WriteScript())));
    const auto stream = engine.Stream();
    // Snap blocks this thread, so the abort comes from a second thread once the stream runs and
    // the wait has begun. The stream pointer is captured by value, which keeps the stream alive
    // for that thread.
    std::thread aborter([stream] {
        if (WaitForRunning(*stream, true)) {
            std::this_thread::sleep_for(20ms);
            stream->TryAbort();
        }
    });
    const auto snapped = engine.Snap();
    aborter.join();
    // An abort is not a timeout, so Snap reports the fixed abort text, and nothing is published.
    EXPECT_EQ(ErrorText(snapped), "wait for image aborted");
    EXPECT_TRUE(recorder.Results().empty());
}

TEST_F(AcquisitionTest, DestroyingTheEngineStopsItsAcquisition) {
    EngineRecorder recorder;
    ASSERT_TRUE(Succeeded(recorder.engine().LoadScript(workspace_.WriteScript())));
    ASSERT_TRUE(Succeeded(recorder.engine().StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto results, auto) { return results >= 3; }));
    const auto stream = recorder.engine().Stream();
    recorder.DestroyEngine();
    // Destroying the engine stops the worker: the stream has stopped at once, and no result
    // arrives in the 50 ms after.
    EXPECT_FALSE(stream->IsRunning());
    const std::size_t delivered = recorder.Results().size();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.Results().size(), delivered);

    // Also while the thread waits for an image that does not come.
    const ScriptWorkspace slow({.framesPerSecond = ScriptWorkspace::kSlowCamera});
    EngineRecorder waiting;
    ASSERT_TRUE(Succeeded(waiting.engine().LoadScript(slow.WriteScript())));
    ASSERT_TRUE(Succeeded(waiting.engine().StartAcquisition()));
    ASSERT_TRUE(WaitForRunning(*waiting.engine().Stream(), true));
    const Clock::time_point destroying = Clock::now();
    waiting.DestroyEngine();
    // The engine must go promptly even while the worker waits on a camera that delivers nothing
    // within the bound.
    EXPECT_LT(Clock::now() - destroying, TestSupport::promptly(100ms));
}

TEST_F(AcquisitionTest, AFailureInsideTheRunEndsItAsStopWould) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(workspace_.WriteScript())));
    EXPECT_FALSE(engine.EndFailedAcquisition());  // no run at all

    // Starting the stream from outside makes the worker's own start fail inside the run.
    engine.Stream()->Start();  // somebody else has started it already
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitForFailures(1));
    ASSERT_TRUE(WaitForRunning(*engine.Stream(), false));
    const std::string expected =
        "acquisition ended: starting the stream failed: acquisition engine already started";
    // The same text reaches both the error callback and the failure callback, once each.
    EXPECT_EQ(recorder.Errors(), std::vector<std::string>{expected});
    EXPECT_EQ(recorder.Failures(), std::vector<std::string>{expected});
    // Ended on the engine's own thread, where the flags live.
    EXPECT_EQ(engine.Actions(), kAcquiring);
    // The first call ends the failed run and reports kScriptLoaded; the second finds no active run
    // and returns false.
    EXPECT_TRUE(engine.EndFailedAcquisition());
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_FALSE(engine.AcquisitionActive());
    EXPECT_EQ(recorder.States().back().actions, kScriptLoaded);
    EXPECT_FALSE(engine.EndFailedAcquisition());

    // A run that goes well is not ended by a late call, and Stop still works
    // after a failure that nobody ended.
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto results, auto) { return results >= 2; }));
    // A healthy run has not failed, so the call changes nothing.
    EXPECT_FALSE(engine.EndFailedAcquisition());
    EXPECT_EQ(engine.Actions(), kAcquiring);
    engine.StopAcquisition();
    // The stream is started from outside again after Stop so that the next run fails too; this
    // time StopAcquisition alone ends it.
    engine.Stream()->Start();
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitForFailures(2));
    engine.StopAcquisition();
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_FALSE(engine.EndFailedAcquisition());
    // Two failures, one for each failing run.
    EXPECT_EQ(recorder.Failures().size(), 2u);
}

TEST_F(AcquisitionTest, StoppingFromTheErrorCallbackEndsTheRun) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    const fs::path script = workspace_.WriteScript("raise RuntimeError('nothing to see')");
    ASSERT_TRUE(Succeeded(engine.LoadScript(script)));
    std::atomic<bool> stopOnError{true};
    // The error callback runs on the worker thread. exchange lets only the first error stop the
    // run, even if later errors arrive before the stop takes effect.
    recorder.OnError([&] {
        if (stopOnError.exchange(false)) {
            engine.StopAcquisition();
        }
    });
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto, auto errors) { return errors >= 1; }));
    ASSERT_TRUE(WaitForRunning(*engine.Stream(), false));
    // Stopping from inside the callback ends the run: the stream stops and the flags return to
    // kScriptLoaded.
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_FALSE(engine.AcquisitionActive());
    EXPECT_EQ(recorder.Errors().size(), 1u);

    // The next run starts with the old thread joined.
    recorder.OnError(nullptr);
    ASSERT_TRUE(Succeeded(engine.StartAcquisition()));
    ASSERT_TRUE(recorder.WaitUntil([](auto, auto errors) { return errors >= 2; }));
    engine.StopAcquisition();
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
}

}  // namespace
