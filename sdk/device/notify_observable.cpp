/*
 * Keeps a map from cookie to callback. Subscribe and Unsubscribe change it under the mutex, and
 * Notify snapshots it under the same mutex before calling anything.
 */
#include "zrb/notify_observable.h"

#include <utility>
#include <vector>

namespace Zrb {

uint64_t NotifyObservable::Subscribe(Callback callback) {
    std::lock_guard lock(mutex_);
    // Cookies start at 1 and only grow, so a cookie is never reused and 0 is never handed out.
    const uint64_t cookie = nextCookie_++;
    callbacks_.emplace(cookie, std::move(callback));
    return cookie;
}

void NotifyObservable::Unsubscribe(uint64_t cookie) {
    std::lock_guard lock(mutex_);
    // An unknown cookie, or one already removed, is ignored.
    callbacks_.erase(cookie);
}

void NotifyObservable::Notify(const NotifyArgs& args) const {
    // Because of the snapshot, a callback removed during a Notify can still be called once in that
    // round.
    std::vector<Callback> callbacks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : callbacks_) {
            callbacks.push_back(entry.second);
        }
    }
    for (const auto& callback : callbacks) {
        try {
            callback(args);
        } catch (...) {
            // A failing observer must not unwind into the kit's thread.
        }
    }
}

}  // namespace Zrb
