// An engine whose state changes, results and errors are recorded, from
// whichever thread they come, for a test to wait for and look at.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quillbay/script_engine.h"

namespace Quillbay::Test {

struct EngineState {
    ActionFlags actions;
    bool acquisitionActive = false;
};

// The flags of the engine's three states.
inline constexpr ActionFlags kNoScript{};
inline constexpr ActionFlags kScriptLoaded{.singleImage = true,
                                           .start = true,
                                           .stop = false,
                                           .reload = true,
                                           .createScript = true,
                                           .openScript = true,
                                           .openWorkspace = true};
inline constexpr ActionFlags kAcquiring{.singleImage = false,
                                        .start = false,
                                        .stop = true,
                                        .reload = false,
                                        .createScript = false,
                                        .openScript = false,
                                        .openWorkspace = true};

class EngineRecorder {
public:
    explicit EngineRecorder(EngineOptions options = {});

    ScriptEngine& engine() { return *engine_; }
    // Destroys the engine (stopping what runs).
    void DestroyEngine() { engine_.reset(); }

    // Runs on the thread that reports an error, after it was recorded.
    void OnError(std::function<void()> reaction);

    std::vector<EngineState> States() const;
    std::vector<std::shared_ptr<const ProcessingResult>> Results() const;
    std::vector<std::string> Errors() const;
    // What reached the failure callback: the failures that ended a run.
    std::vector<std::string> Failures() const;
    void ClearResults();

    // Waits until the recorded results and errors satisfy the condition;
    // false after the timeout.
    bool WaitUntil(const std::function<bool(std::size_t results, std::size_t errors)>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool WaitForFailures(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<EngineState> states_;
    std::vector<std::shared_ptr<const ProcessingResult>> results_;
    std::vector<std::string> errors_;
    std::vector<std::string> failures_;
    std::function<void()> onError_;
    std::unique_ptr<ScriptEngine> engine_;  // last: its thread stops before the rest goes
};

}  // namespace Quillbay::Test
