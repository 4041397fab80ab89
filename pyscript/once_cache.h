// A value built on first use and kept. A build that throws leaves the cache
// empty, so the next caller builds again; concurrent first callers wait for
// one builder. Later reads take no lock.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

namespace Zrb::PyScript {

template <class T>
class OnceCache {
public:
    constexpr OnceCache() = default;
    OnceCache(const OnceCache&) = delete;
    OnceCache& operator=(const OnceCache&) = delete;

    template <class Make>
    const T& get(Make&& make) {
        if (const T* ready = ready_.load(std::memory_order_acquire)) {
            return *ready;
        }
        const std::lock_guard lock(mutex_);
        if (!value_) {
            value_.emplace(make());
            ready_.store(&*value_, std::memory_order_release);
        }
        return *value_;
    }

private:
    std::mutex mutex_;
    std::optional<T> value_;
    std::atomic<const T*> ready_{nullptr};
};

}  // namespace Zrb::PyScript
