/*
 * Wraps one kit node map. Create reads the map's description and every node name at once. After
 * that, Node looks a name up and makes the typed node object the first time it is asked for. The
 * map keeps only weak pointers to its nodes, so a node lives while a caller holds it and is made
 * again after that. Each node holds the map through Attach and unregisters its kit update handler
 * in its deleter, so a map must be owned by a shared_ptr, which Create guarantees, before
 * CreateNode's shared_from_this can work.
 */
#include "zrb/genapi/node_map.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "kit_text.h"
#include "zrbBase/utf8.h"

namespace Zrb::GenApi {

namespace {

// This is a monotonic clock, so the creation time is not moved by changes to the wall clock.
int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Types 0 and -1 are no node at all; every other unknown type is a plain
// node, or a register when it is register-backed.
std::unique_ptr<GenApi::Node> makeNode(int32_t type, bool registerBacked, KitHandle handle) {
    switch (type) {
        case ZRGENAPI_NODE_BOOLEAN:
            return std::make_unique<BooleanNode>(std::move(handle));
        case ZRGENAPI_NODE_CATEGORY:
            return std::make_unique<CategoryNode>(std::move(handle));
        case ZRGENAPI_NODE_COMMAND:
            return std::make_unique<CommandNode>(std::move(handle));
        case ZRGENAPI_NODE_ENUMERATION:
            return std::make_unique<EnumerationNode>(std::move(handle));
        case ZRGENAPI_NODE_ENUMENTRY:
            return std::make_unique<EnumEntryNode>(std::move(handle));
        case ZRGENAPI_NODE_FLOAT:
            if (registerBacked) {
                return std::make_unique<FloatRegNode>(std::move(handle));
            }
            return std::make_unique<FloatNode>(std::move(handle));
        case ZRGENAPI_NODE_INTEGER:
            if (registerBacked) {
                return std::make_unique<IntRegNode>(std::move(handle));
            }
            return std::make_unique<IntegerNode>(std::move(handle));
        case ZRGENAPI_NODE_STRING:
            if (registerBacked) {
                return std::make_unique<StringRegNode>(std::move(handle));
            }
            return std::make_unique<StringNode>(std::move(handle));
        case ZRGENAPI_NODE_PORT:
            return std::make_unique<PortNode>(std::move(handle));
        case 0:
        case -1:
            throw std::runtime_error("invalid node type");
        default:
            if (registerBacked) {
                return std::make_unique<RegisterNode>(std::move(handle));
            }
            return std::make_unique<GenApi::Node>(std::move(handle));
    }
}

// A failed query counts as not register-backed, the same as a length of 0.
bool isRegisterBacked(ZRBHandle node) {
    int64_t length = 0;
    return ZRGenApiNodeInfoInteger(node, ZRGENAPI_INFO_REGISTER_LENGTH, &length) == 0 && length > 0;
}

}  // namespace

std::shared_ptr<NodeMap> NodeMap::Create(KitHandle handle, std::wstring name,
                                         ZRBHandle ownerHandle) {
    RequireHandle(handle.get());
    auto map = std::make_shared<NodeMap>(Passkey{}, std::move(handle), std::move(name));
    // Both reads happen before the map is handed out, so a failure in either one throws out of
    // Create and no half-filled map escapes.
    map->ReadDescription(ownerHandle);
    map->ReadNodeNames();
    return map;
}

NodeMap::NodeMap(Passkey, KitHandle handle, std::wstring name)
    : handle_(std::move(handle)), name_(std::move(name)), created_(steadyMilliseconds()) {}

void NodeMap::ReadDescription(ZRBHandle ownerHandle) {
    // Without an owner, or with an owner that cannot describe its maps, the description stays as
    // it was built.
    if (ownerHandle == nullptr || ZRCDriverCanDescribeNodeMaps(ownerHandle) == 0) {
        return;
    }
    const std::string name = zrbBase::narrow(name_);
    const char* failure = "failed to get node map description";
    // A minimum size of 2 means a reported size of 1, only the terminating NUL, gives an empty
    // description without the second call.
    description_ = zrbBase::widen(ReadKitText<char>(
        [&](char* buffer, std::size_t* size) {
            return ZRCDriverNodeMapDescription(ownerHandle, name.c_str(), buffer, size);
        },
        {failure, failure}, 2));
}

void NodeMap::ReadNodeNames() {
    std::size_t count = 0;
    CheckKit(ZRGenApiNodeCount(handle_.get(), &count), "failed to get node count");
    for (std::size_t index = 0; index < count; ++index) {
        const std::string name = ReadKitText<char>(
            [&](char* buffer, std::size_t* size) {
                return ZRGenApiNodeName(handle_.get(), index, buffer, size);
            },
            {"failed to get node name length", "failed to get node name"});
        // Each name starts with an empty weak pointer, meaning the node has not been made yet. A
        // duplicate name keeps its first entry.
        nodes_.emplace(zrbBase::widen(name), std::weak_ptr<GenApi::Node>());
    }
}

std::vector<std::wstring> NodeMap::NodeNames() const {
    std::vector<std::wstring> names;
    names.reserve(nodes_.size());
    for (const auto& entry : nodes_) {
        names.push_back(entry.first);
    }
    return names;
}

// The lookup tries the exact name, then "Cust::" and then "Std::" before it, so "Width" finds
// "Std::Width" when neither "Width" nor "Cust::Width" is present.
std::shared_ptr<GenApi::Node> NodeMap::Node(const std::wstring& name) {
    auto entry = nodes_.find(name);
    if (entry == nodes_.end()) {
        entry = nodes_.find(L"Cust::" + name);
    }
    if (entry == nodes_.end()) {
        entry = nodes_.find(L"Std::" + name);
    }
    if (entry == nodes_.end()) {
        throw std::out_of_range("no node for name");
    }
    if (auto live = entry->second.lock()) {
        return live;
    }
    // The stored full key, for example "Std::Width", is what the kit is asked for, not the short
    // name the caller gave.
    auto node = CreateNode(entry->first);
    entry->second = node;
    return node;
}

std::shared_ptr<GenApi::Node> NodeMap::CreateNode(const std::wstring& key) {
    KitHandle handle;
    CheckKit(ZRGenApiGetNode(handle_.get(), zrbBase::narrow(key).c_str(), handle.out()),
             "failed to get node");
    int32_t type = 0;
    CheckKit(ZRGenApiNodeType(handle.get(), &type), "failed to get node type");
    const bool registerBacked = isRegisterBacked(handle.get());
    std::unique_ptr<GenApi::Node> node = makeNode(type, registerBacked, std::move(handle));
    node->Attach(shared_from_this());
    // The deleter unregisters the kit callback before deleting the node. Because Detach clears the
    // cookie, the second call from the destructor does nothing.
    return std::shared_ptr<GenApi::Node>(node.release(), [](GenApi::Node* released) {
        released->Detach();
        std::unique_ptr<GenApi::Node> destroyed(released);
    });
}

}  // namespace Zrb::GenApi
