// A source of device notifications that any number of callbacks observe.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace Zrb {

struct NotifyArgs {
    int32_t event = 0;  // ZRCDRIVER_EVENT_*
    std::string text;
};

class NotifyObservable {
public:
    using Callback = std::function<void(const NotifyArgs&)>;

    // A cookie for Unsubscribe.
    uint64_t Subscribe(Callback callback);
    void Unsubscribe(uint64_t cookie);

    // Calls every callback, outside the lock, so that a callback may
    // subscribe or unsubscribe; what a callback throws is dropped.
    void Notify(const NotifyArgs& args) const;

private:
    mutable std::mutex mutex_;
    std::map<uint64_t, Callback> callbacks_;
    uint64_t nextCookie_ = 1;
};

}  // namespace Zrb
