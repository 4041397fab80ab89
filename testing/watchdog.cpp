/*
 * Fails a step that runs too long: constructing a Watchdog starts a thread that waits up to the
 * limit for the destructor to set finished_; on timeout it reports the step and ends the process.
 */
#include "test_support/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "test_support/timing.h"

namespace TestSupport {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::string step)
    : watcher_([this, limit = promptly(limit), step = std::move(step)] {
          std::unique_lock lock(mutex_);
          // The predicate covers spurious wakeups and a destructor that runs before the wait
          // starts.
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
              std::fprintf(stderr, "FAILED: %s did not end within %lld ms (a deadlock?)\n",
                           step.c_str(), static_cast<long long>(limit.count()));
              std::fflush(stderr);
              // _Exit skips destructors and atexit handlers, so a deadlocked thread cannot hold up
              // the exit.
              std::_Exit(1);
          }
      }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    watcher_.join();
}

}  // namespace TestSupport
