/*
 * Keeps registered notification callbacks under increasing cookies and calls them all on emit.
 * mutex_ guards only the list, while callbackMutex_ is held across the calls. That makes remove
 * wait for an emit in progress, and because it is recursive, a callback may emit or remove on its
 * own thread.
 */
#include "notification_hub.h"

#include <algorithm>

#include "zrbBase/exception.h"

namespace Contracts::Kit {

uint64_t NotificationHub::add(ZRCDriverNotifyCallback callback, void* context) {
    if (callback == nullptr) {
        throw zrbBase::argument_null("notification callback must not be null");
    }
    std::lock_guard lock(mutex_);
    // Cookies start at 1 and only grow, so a cookie is not handed out twice by one hub.
    const uint64_t cookie = nextCookie_++;
    entries_.push_back({cookie, callback, context});
    return cookie;
}

void NotificationHub::remove(uint64_t cookie) {
    std::lock_guard callbacks(callbackMutex_);
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [cookie](const Entry& e) { return e.cookie == cookie; });
    if (it == entries_.end()) {
        throw zrbBase::invalid_argument("no notification registered under this cookie");
    }
    entries_.erase(it);
}

void NotificationHub::emit(int32_t event, const std::string& text) {
    std::lock_guard callbacks(callbackMutex_);
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Calls run on a copy, without mutex_, so an add made meanwhile first gets calls on the
        // next emit.
        entries = entries_;
    }
    for (const auto& entry : entries) {
        entry.callback(entry.context, event, text.c_str());
    }
}

}  // namespace Contracts::Kit
