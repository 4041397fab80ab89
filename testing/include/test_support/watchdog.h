// Ends the test program with a message when a step outlives its limit, so
// that a deadlock fails the test instead of hanging it until ctest's
// timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport {

class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::string step);
    // Ends the watch.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};

}  // namespace TestSupport
