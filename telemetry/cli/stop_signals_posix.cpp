/*
 * Replaces the handling of SIGINT, SIGTERM and SIGHUP with a handler that only stores true in one
 * process-wide atomic flag, and ignores SIGPIPE. Each earlier disposition is kept in Previous and
 * put back by the destructor. The constructor clears the flag first, so a stop left over from an
 * earlier instance is not reported, and requested() only reads the flag.
 */
#include <signal.h>

#include <atomic>

#include "stop_signals.h"

namespace Telemetry {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopRequested{false};
// A store that may take a lock is not allowed inside a signal handler, so the build stops unless
// this atomic is lock-free.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onStopSignal(int) {
    stopRequested.store(true);
}

}  // namespace

struct StopSignals::Previous {
    // actions[i] keeps the earlier action of kStopSignals[i], so the destructor can restore each
    // signal from its own slot.
    struct sigaction actions[std::size(kStopSignals)]{};
    struct sigaction brokenPipe {};
};

StopSignals::StopSignals() : previous_(std::make_unique<Previous>()) {
    stopRequested.store(false);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep console output and sleeps undisturbed.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &previous_->actions[i]);
    // A reader that goes away must not end the tool with its child still running.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_->brokenPipe);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &previous_->actions[i], nullptr);
    ::sigaction(SIGPIPE, &previous_->brokenPipe, nullptr);
}

bool StopSignals::requested() const noexcept {
    return stopRequested.load();
}

}  // namespace Telemetry
