/*
 * Base behaviour shared by every node map: the info query, handler registration and notification,
 * and copying text into callers' buffers. mutex_ guards the handler lists, while callbackMutex_
 * keeps notification and removal apart.
 */
#include "node_map.h"

#include <algorithm>

#include "zrbBase/exception.h"

namespace Contracts::Kit {

NodeMap::NodeMap(std::string name, std::string description)
    : name_(std::move(name)), description_(std::move(description)) {}

int64_t NodeMap::info(const Node& node, int32_t item) const {
    // Only item 15 is known; any other item number fails out of range.
    if (item != 15) {
        throw zrbBase::out_of_range("unknown node information item " + std::to_string(item));
    }
    return node.info15;
}

MemoryNodeMap& NodeMap::extensible() {
    throw zrbBase::invalid_argument("node map " + name_ + " cannot be extended");
}

uint64_t NodeMap::addHandler(Node& node, UpdateCallback callback, void* context) {
    if (callback == nullptr) {
        throw zrbBase::argument_null("update callback must not be null");
    }
    uint64_t cookie = 0;
    {
        std::lock_guard lock(mutex_);
        // One counter per map, starting at 1, so cookies are unique across all of its nodes.
        cookie = nextCookie_++;
        node.handlers.push_back({cookie, callback, context});
    }
    watch(node);
    return cookie;
}

void NodeMap::removeHandler(Node& node, uint64_t cookie) {
    // Taken first so removal waits for any notify in progress; because it is recursive, a callback
    // that removes a handler does not deadlock.
    std::lock_guard callbacks(callbackMutex_);
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(node.handlers.begin(), node.handlers.end(),
                                 [cookie](const Node::Handler& h) { return h.cookie == cookie; });
    if (it == node.handlers.end()) {
        throw zrbBase::invalid_argument("no update handler registered under this cookie");
    }
    node.handlers.erase(it);
}

void NodeMap::notify(const Node& node) {
    std::lock_guard callbacks(callbackMutex_);
    std::vector<Node::Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        // Handlers are copied under mutex_ and called without it, so a callback may use the map
        // while callbackMutex_ stays held.
        handlers = node.handlers;
    }
    for (const auto& handler : handlers) {
        handler.callback(handler.context, node.name.c_str());
    }
}

namespace {

template <class Char>
void copyText(std::basic_string_view<Char> text, Char* buffer, std::size_t* size) {
    if (size == nullptr) {
        throw zrbBase::argument_null("size pointer must not be null");
    }
    const std::size_t needed = text.size() + 1;
    if (buffer == nullptr) {
        *size = needed;
        return;
    }
    // Nothing is written, yet *size still reports the need; e.g. "abc" needs 4.
    if (*size < needed) {
        *size = needed;
        throw zrbBase::out_of_range("buffer too small");
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = Char{};
    *size = needed;
}

}  // namespace

void copyOut(std::string_view text, char* buffer, std::size_t* size) {
    copyText<char>(text, buffer, size);
}

void copyOut(std::wstring_view text, wchar_t* buffer, std::size_t* size) {
    copyText<wchar_t>(text, buffer, size);
}

}  // namespace Contracts::Kit
