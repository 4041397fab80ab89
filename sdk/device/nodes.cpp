/*
 * Holds the typed node wrappers over kit node handles. Attach keeps the owning node map alive and
 * registers OnKitUpdate with the node as its context. Detach, called from the destructor and from
 * the map's deleter, unregisters that callback. Value nodes read and write through the kit's
 * string and integer calls, and the category and enum-entry nodes refuse FromString.
 */
#include "zrb/genapi/nodes.h"

#include <stdexcept>
#include <utility>

#include "ZRGenApi.h"
#include "kit_text.h"
#include "zrb/genapi/node_map.h"

namespace Zrb::GenApi {

Node::Node(KitHandle handle) : handle_(std::move(handle)) {}

Node::~Node() {
    Detach();
}

void Node::Detach() noexcept {
    // Only a node that was attached has a cookie, so detaching a node that was never attached, or
    // detaching twice, makes no kit call.
    if (updateCookie_) {
        ZRGenApiUnregisterUpdateHandler(handle_.get(), *updateCookie_);
        updateCookie_.reset();
    }
}

void Node::Attach(std::shared_ptr<NodeMap> nodeMap) {
    // Holding the map keeps the kit's node map alive for as long as the node exists.
    nodeMap_ = std::move(nodeMap);
    uint64_t cookie = 0;
    CheckKit(ZRGenApiRegisterUpdateHandler(handle_.get(), &Node::OnKitUpdate, this, &cookie),
             "failed to register updated handler");
    updateCookie_ = cookie;
}

void Node::AddUpdateHandler(UpdateHandler handler) {
    std::lock_guard lock(mutex_);
    updateHandlers_.push_back(std::move(handler));
}

// The function is noexcept because the kit calls it, so any exception is stopped here. If copying
// the handlers fails, the update is dropped.
void Node::OnKitUpdate(void* context, const char*) noexcept {
    auto* node = static_cast<Node*>(context);
    std::lock_guard lock(node->mutex_);
    // A copy, since a handler may add handlers.
    std::vector<UpdateHandler> handlers;
    try {
        handlers = node->updateHandlers_;
    } catch (...) {
        return;
    }
    for (const auto& handler : handlers) {
        try {
            handler(*node);
        } catch (...) {
            // One failing handler must neither stop the others nor unwind
            // into the kit.
        }
    }
}

// The text is read as wide characters by the two-call pattern, and a failure throws the kit's
// error.
std::wstring ValueNode::ToString() const {
    return ReadKitText<wchar_t>([&](wchar_t* buffer, std::size_t* length) {
        return ZRGenApiToString(Handle(), buffer, length);
    });
}

void ValueNode::FromString(const std::wstring& text) {
    CheckKit(ZRGenApiFromString(Handle(), text.c_str()));
}

void CategoryNode::FromString(const std::wstring&) {
    throw std::logic_error("not implemented");
}

void EnumEntryNode::FromString(const std::wstring&) {
    throw std::logic_error("not supported for enum entry node");
}

int64_t IntegerNode::GetValue() const {
    int64_t value = 0;
    CheckKit(ZRGenApiGetInteger(Handle(), &value));
    return value;
}

}  // namespace Zrb::GenApi
