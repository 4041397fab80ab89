/*
 * Wires a ScriptEngine's state, result, error and failure callbacks into vectors guarded by one
 * mutex. Tests can copy the vectors out or block on a condition variable until enough entries have
 * arrived. The state callback goes to the engine's constructor and the others are set right after
 * it. Results, errors and failures notify the condition variable; state changes do not.
 */
#include "engine_recorder.h"

#include <utility>

namespace Quillbay::Test {

EngineRecorder::EngineRecorder(EngineOptions options)
    : engine_(std::make_unique<ScriptEngine>(
          [this](const ScriptEngine& engine) {
              std::lock_guard lock(mutex_);
              states_.push_back({engine.Actions(), engine.AcquisitionActive()});
          },
          std::move(options))) {
    engine_->SetResultCallback([this](const std::shared_ptr<const ProcessingResult>& result) {
        {
            std::lock_guard lock(mutex_);
            results_.push_back(result);
        }
        changed_.notify_all();
    });
    engine_->SetErrorCallback([this](const Error& error) {
        // The reaction is copied under the lock and called after releasing it, so it can call
        // recorder methods that lock mutex_ without deadlocking on the non-recursive mutex.
        std::function<void()> reaction;
        {
            std::lock_guard lock(mutex_);
            errors_.push_back(error.message);
            reaction = onError_;
        }
        if (reaction) {
            reaction();
        }
        changed_.notify_all();
    });
    engine_->SetFailureCallback([this](const Error& error) {
        {
            std::lock_guard lock(mutex_);
            failures_.push_back(error.message);
        }
        changed_.notify_all();
    });
}

void EngineRecorder::OnError(std::function<void()> reaction) {
    std::lock_guard lock(mutex_);
    onError_ = std::move(reaction);
}

std::vector<EngineState> EngineRecorder::States() const {
    std::lock_guard lock(mutex_);
    return states_;
}

std::vector<std::shared_ptr<const ProcessingResult>> EngineRecorder::Results() const {
    std::lock_guard lock(mutex_);
    return results_;
}

std::vector<std::string> EngineRecorder::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

std::vector<std::string> EngineRecorder::Failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

// Only results are cleared; states, errors and failures keep accumulating, and waiters are not
// notified.
void EngineRecorder::ClearResults() {
    std::lock_guard lock(mutex_);
    results_.clear();
}

bool EngineRecorder::WaitUntil(
    const std::function<bool(std::size_t results, std::size_t errors)>& condition,
    std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, once before waiting and again on each notification, so
    // condition must not call recorder methods that lock mutex_.
    return changed_.wait_for(lock, timeout,
                             [&] { return condition(results_.size(), errors_.size()); });
}

bool EngineRecorder::WaitForFailures(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Counts failures from construction on, so count is a running total, not a count of new
    // failures.
    return changed_.wait_for(lock, timeout, [&] { return failures_.size() >= count; });
}

}  // namespace Quillbay::Test
