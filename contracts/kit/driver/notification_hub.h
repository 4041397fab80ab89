// A device's notification callbacks, shared with its streams.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ZRCDriver.h"

namespace Contracts::Kit {

class NotificationHub {
public:
    uint64_t add(ZRCDriverNotifyCallback callback, void* context);
    // No callback of the registration runs after this returns (unless from
    // the callback itself).
    void remove(uint64_t cookie);
    void emit(int32_t event, const std::string& text);

private:
    struct Entry {
        uint64_t cookie;
        ZRCDriverNotifyCallback callback;
        void* context;
    };
    std::recursive_mutex callbackMutex_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t nextCookie_ = 1;
};

}  // namespace Contracts::Kit
