// Images per second of continuous acquisition through a vision script whose
// process returns its image unchanged, against the camera alone (wait and
// release, no script), in turns on the same stream of the unthrottled mock
// camera at 1024 x 1024 Mono8. Runs on pyenv's active Python.
//
//   quillbay_engine_bench [seconds per turn = 2] [turns = 3]
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quillbay/script_engine.h"
#include "support/python_setup.h"
#include "support/script_workspace.h"
#include "test_support/median.h"

namespace {

using Clock = std::chrono::steady_clock;
using Quillbay::ProcessingResult;
using Quillbay::ScriptEngine;

// Floor for the best scripted turn; main reports "met" only when this and the ratio floor both
// hold.
constexpr double kGoalImagesPerSecond = 2000;
// Floor for the median, over the turns, of the script rate divided by the camera rate.
constexpr double kGoalRatio = 0.5;

// Zero-initialised, so a default Turn loses every ByRate comparison and the first measured turn
// replaces it.
struct Turn {
    double imagesPerSecond = 0;
    double processUs = 0;  // mean duration of the process call
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Turn CameraAlone(Zrb::Driver::ImageStream& stream, double seconds) {
    uint64_t images = 0;
    stream.Start();
    const Clock::time_point start = Clock::now();
    while (SecondsSince(start) < seconds) {
        // Only waits that end Ok are counted; a wait ending in any other status still uses up the
        // turn's time.
        if (stream.WaitFor(10.0).status == Zrb::WaitStatus::Ok) {
            ++images;
        }
    }
    // Elapsed time is taken before Abort, so stopping the stream does not lower the rate.
    const double elapsed = SecondsSince(start);
    stream.Abort();
    // No script runs here, so the process time stays 0.
    return {static_cast<double>(images) / elapsed, 0};
}

Turn ThroughTheScript(ScriptEngine& engine, double seconds) {
    std::atomic<uint64_t> images{0};
    std::atomic<uint64_t> processUs{0};
    // The callback runs outside this thread, so both counters are atomic; processUs sums the
    // script's own time so the mean can later be split from the whole per-image time.
    engine.SetResultCallback([&](const std::shared_ptr<const ProcessingResult>& result) {
        processUs += result->processingTimeUs;
        ++images;
    });
    // The clock starts before StartAcquisition, so start-up cost counts against the script's rate.
    const Clock::time_point start = Clock::now();
    if (const auto started = engine.StartAcquisition(); !started) {
        fprintf(stderr, "start failed: %s\n", started.error().message.c_str());
        exit(1);
    }
    while (SecondsSince(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Count and elapsed time are read together before stopping, so results that arrive during
    // StopAcquisition do not enter the rate.
    const uint64_t counted = images;
    const double elapsed = SecondsSince(start);
    engine.StopAcquisition();
    // Clearing the callback leaves the engine no reference to this function's local counters after
    // it returns.
    engine.SetResultCallback(nullptr);
    return {static_cast<double>(counted) / elapsed,
            counted > 0 ? static_cast<double>(processUs) / static_cast<double>(counted) : 0};
}

bool ByRate(const Turn& a, const Turn& b) {
    return a.imagesPerSecond < b.imagesPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    const int turns = argc > 2 ? atoi(argv[2]) : 3;
    if (seconds <= 0 || turns < 1) {
        fprintf(stderr, "usage: %s [seconds per turn] [turns]\n", argv[0]);
        return 2;
    }
    if (const std::string reason = Quillbay::Test::UseActivePyenvPython(); !reason.empty()) {
        fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    const Quillbay::Test::ScriptWorkspace workspace(
        {.framesPerSecond = 0, .patternWidth = 1024, .patternHeight = 1024});
    ScriptEngine engine(nullptr);
    if (const auto loaded = engine.LoadScript(workspace.WriteScript()); !loaded) {
        fprintf(stderr, "load failed: %s\n", loaded.error().message.c_str());
        return 1;
    }
    // One short turn each to warm up.
    CameraAlone(*engine.Stream(), 0.2);
    // Warm-up results are discarded so first-call costs stay out of the measured turns.
    ThroughTheScript(engine, 0.2);

    // The machine may be busy with other work: each turn pair gives a ratio
    // of its own, and the best turns show what the path can do.
    std::vector<double> ratios;
    Turn bestCamera, bestScript;
    printf("%-6s %18s %18s %8s %12s\n", "turn", "camera images/s", "script images/s", "ratio",
           "process us");
    for (int turn = 1; turn <= turns; ++turn) {
        // Camera and script alternate on the engine's same stream, so each ratio compares the two
        // under nearly the same machine load.
        const Turn alone = CameraAlone(*engine.Stream(), seconds);
        const Turn scripted = ThroughTheScript(engine, seconds);
        ratios.push_back(scripted.imagesPerSecond / alone.imagesPerSecond);
        // std::max with ByRate keeps the whole fastest Turn, so the best scripted turn's processUs
        // stays paired with its own rate.
        bestCamera = std::max(bestCamera, alone, ByRate);
        bestScript = std::max(bestScript, scripted, ByRate);
        printf("%-6d %18.0f %18.0f %8.2f %12.1f\n", turn, alone.imagesPerSecond,
               scripted.imagesPerSecond, ratios.back(), scripted.processUs);
    }
    const double ratio = TestSupport::median(ratios);
    // Microseconds per image at the best rate: at 4000 images/s it is 250 us, and subtracting
    // processUs leaves the time spent outside the process call.
    const double perImageUs = 1e6 / bestScript.imagesPerSecond;
    printf("\n%d turns of %.1f s each, 1024 x 1024 Mono8, unthrottled mock camera\n", turns,
           seconds);
    printf("camera alone:        %10.0f images/s (best turn)\n", bestCamera.imagesPerSecond);
    printf("through the script:  %10.0f images/s (best turn; goal >= %.0f)\n",
           bestScript.imagesPerSecond, kGoalImagesPerSecond);
    printf("ratio:               %10.2f (median of the turns; goal >= %.2f)\n", ratio, kGoalRatio);
    printf(
        "per image:           %10.1f us (best turn), of which %.1f us in process, %.1f us "
        "outside\n",
        perImageUs, bestScript.processUs, perImageUs - bestScript.processUs);
    // Both goals must hold; the exit code is 0 either way, so only the printed line tells whether
    // they were met.
    const bool met = bestScript.imagesPerSecond >= kGoalImagesPerSecond && ratio >= kGoalRatio;
    printf("goals %s\n", met ? "met" : "missed");
    return 0;
}
