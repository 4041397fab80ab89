// The newest of a stream of shared values, handed from producer threads to
// one consumer thread that is told at most once per batch: a producer that
// publishes faster than the consumer takes values arranges one delivery, not
// one per value, and the delivery reads the newest value.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace Zrb::UI {

template <class T>
class LatestSlot {
public:
    // Stores value, dropping the slot's share of the previous one; a null
    // value is ignored. True when the caller has to arrange a delivery: none
    // is outstanding. The consumer then calls BeginDelivery once.
    bool Publish(std::shared_ptr<T> value) {
        if (!value) {
            return false;
        }
        std::shared_ptr<T> previous;
        {
            std::lock_guard lock(mutex_);
            previous = std::exchange(value_, std::move(value));
        }
        // The previous value goes after the lock: its last holder may run a
        // long release.
        return !pending_.exchange(true);
    }

    // Drops the value. True, as for Publish, when the caller has to arrange
    // a delivery; false when there was no value.
    bool Clear() {
        std::shared_ptr<T> previous;
        {
            std::lock_guard lock(mutex_);
            previous = std::move(value_);
        }
        if (!previous) {
            return false;
        }
        return !pending_.exchange(true);
    }

    // Called by the consumer as an arranged delivery starts, before it reads
    // Current: a value published from now on arranges a delivery of its own.
    void BeginDelivery() noexcept { pending_.store(false); }

    // Whether a delivery is arranged and has not started.
    bool Pending() const noexcept { return pending_.load(); }

    std::shared_ptr<T> Current() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // Runs check with the slot locked, on the current value (null without
    // one); lets a caller that holds a lock of its own keep the lock order.
    template <class Check>
    auto Inspect(Check&& check) const {
        std::lock_guard lock(mutex_);
        return check(static_cast<const T*>(value_.get()));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
    std::atomic<bool> pending_{false};
};

}  // namespace Zrb::UI
