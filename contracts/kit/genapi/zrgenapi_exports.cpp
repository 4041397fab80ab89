// The parameter library's C entries.
#include "ZRGenApi.h"

#include <string>

#include "export_helpers.h"
#include "memory_node_map.h"
#include "wide_text.h"

using namespace Contracts::Kit;

namespace {

// Passes lookup the node-map interface name and the word for this kind of object.
ObjectRef<NodeMapObject> lookupMap(ZRBHandle handle) {
    return lookup<NodeMapObject>(handle, kNodeMapInterface, "node map");
}

ObjectRef<NodeObject> lookupNode(ZRBHandle handle) {
    return lookup<NodeObject>(handle, kNodeInterface, "node");
}

// A status entry running body(map, node) on the node behind a handle.
template <class Body>
int32_t onNode(ZRBHandle handle, Body&& body) {
    return statusCall([&] {
        // ref holds the node object while body runs, so the map and node it hands over stay
        // reachable.
        auto ref = lookupNode(handle);
        body(ref->map(), ref->node());
    });
}

// A status entry writing what read(map, node) gives to an out pointer,
// which is checked first.
template <class T, class Read>
int32_t readNode(ZRBHandle handle, T* out, const char* outName, Read&& read) {
    return statusCall([&] {
        // out is checked before the lookup, so a null out pointer is reported even when the handle
        // is also unusable.
        requireOut(out, outName);
        auto ref = lookupNode(handle);
        *out = read(ref->map(), ref->node());
    });
}

}  // namespace

extern "C" {

int32_t ZRGenApiNodeCount(ZRBHandle nodeMap, size_t* count) {
    return statusCall([&] {
        requireOut(count, "count pointer");
        *count = lookupMap(nodeMap)->map().count();
    });
}

int32_t ZRGenApiNodeName(ZRBHandle nodeMap, size_t index, char* buffer, size_t* size) {
    return statusCall([&] { copyOut(lookupMap(nodeMap)->map().nameAt(index), buffer, size); });
}

int32_t ZRGenApiGetNode(ZRBHandle nodeMap, const char* name, ZRBHandle* node) {
    return statusCall([&] {
        requireOut(node, "node out pointer");
        *node = nullptr;
        auto map = lookupMap(nodeMap);
        // NodeObject takes map->shared(), so the node handle holds its own share of the map apart
        // from the map handle.
        Node* found = map->map().find(requireText(name, "node name"));
        *node = makeHandle(std::make_unique<NodeObject>(map->shared(), found)).release();
    });
}

int32_t ZRGenApiNodeType(ZRBHandle node, int32_t* type) {
    // The type crosses the C boundary as the NodeType value cast to int32_t.
    return readNode(node, type, "type pointer",
                    [](NodeMap& map, Node& n) { return static_cast<int32_t>(map.type(n)); });
}

int32_t ZRGenApiNodeInfoInteger(ZRBHandle node, int32_t item, int64_t* value) {
    return readNode(node, value, "value pointer",
                    [item](NodeMap& map, Node& n) { return map.info(n, item); });
}

int32_t ZRGenApiRegisterUpdateHandler(ZRBHandle node, ZRGenApiUpdateCallback callback,
                                      void* context, uint64_t* cookie) {
    // The cookie from addHandler is the key ZRGenApiUnregisterUpdateHandler needs for this node.
    return readNode(node, cookie, "cookie pointer",
                    [&](NodeMap& map, Node& n) { return map.addHandler(n, callback, context); });
}

int32_t ZRGenApiUnregisterUpdateHandler(ZRBHandle node, uint64_t cookie) {
    return onNode(node, [cookie](NodeMap& map, Node& n) { map.removeHandler(n, cookie); });
}

int32_t ZRGenApiGetInteger(ZRBHandle node, int64_t* value) {
    return readNode(node, value, "value pointer",
                    [](NodeMap& map, Node& n) { return map.getInteger(n); });
}

int32_t ZRGenApiSetInteger(ZRBHandle node, int64_t value) {
    return onNode(node, [value](NodeMap& map, Node& n) { map.setInteger(n, value); });
}

int32_t ZRGenApiGetFloat(ZRBHandle node, double* value) {
    return readNode(node, value, "value pointer",
                    [](NodeMap& map, Node& n) { return map.getFloat(n); });
}

int32_t ZRGenApiSetFloat(ZRBHandle node, double value) {
    return onNode(node, [value](NodeMap& map, Node& n) { map.setFloat(n, value); });
}

int32_t ZRGenApiGetBoolean(ZRBHandle node, int32_t* value) {
    // Booleans cross as 0 or 1. ZRGenApiSetBoolean treats any nonzero as true, so 2 sets true.
    return readNode(node, value, "value pointer",
                    [](NodeMap& map, Node& n) { return map.getBoolean(n) ? 1 : 0; });
}

int32_t ZRGenApiSetBoolean(ZRBHandle node, int32_t value) {
    return onNode(node, [value](NodeMap& map, Node& n) { map.setBoolean(n, value != 0); });
}

int32_t ZRGenApiExecute(ZRBHandle node) {
    return onNode(node, [](NodeMap& map, Node& n) { map.execute(n); });
}

int32_t ZRGenApiToString(ZRBHandle node, wchar_t* buffer, size_t* length) {
    // length is the in/out size for copyOut's wide-text form.
    return onNode(node, [&](NodeMap& map, Node& n) { copyOut(map.toString(n), buffer, length); });
}

int32_t ZRGenApiFromString(ZRBHandle node, const wchar_t* text) {
    return statusCall([&] {
        // Used on an input here only to reject a null text.
        requireOut(text, "text");
        auto ref = lookupNode(node);
        ref->map().fromString(ref->node(), text);
    });
}

int32_t ZRGenApiCreateNodeMap(const char* name, ZRBHandle* nodeMap) {
    return statusCall([&] {
        requireOut(nodeMap, "node map out pointer");
        *nodeMap = nullptr;
        // A new in-memory map that ZRGenApiAddNode and ZRGenApiAddEnumEntry can extend; the handle
        // holds it through a shared pointer.
        auto map = std::make_shared<MemoryNodeMap>(requireText(name, "node map name"));
        *nodeMap = makeHandle(std::make_unique<NodeMapObject>(std::move(map))).release();
    });
}

int32_t ZRGenApiAddNode(ZRBHandle nodeMap, const char* name, int32_t type, int64_t info15,
                        const wchar_t* value) {
    return statusCall([&] {
        auto ref = lookupMap(nodeMap);
        // extensible() is called before the type check, so its outcome comes first for any map.
        MemoryNodeMap& map = ref->map().extensible();
        // Only 0 and -1 are refused here; every other value is cast to NodeType and passed to
        // addNode.
        if (type == 0 || type == -1) {
            throw zrbBase::invalid_argument("invalid node type");
        }
        Node& node =
            map.addNode(requireText(name, "node name"), static_cast<NodeType>(type), info15);
        // Enumerations and commands ignore value. An enumeration gets its value from its first
        // entry in ZRGenApiAddEnumEntry.
        if (value != nullptr && type != ZRGENAPI_NODE_ENUMERATION &&
            type != ZRGENAPI_NODE_COMMAND) {
            // Initial values go in as text; category and entry texts are fixed.
            if (type == ZRGENAPI_NODE_CATEGORY || type == ZRGENAPI_NODE_ENUMENTRY) {
                node.text = value;
            } else if (type >= ZRGENAPI_NODE_BOOLEAN && type <= ZRGENAPI_NODE_STRING) {
                // Types from BOOLEAN to STRING parse value through fromString, the same call
                // ZRGenApiFromString makes. Other types drop it.
                map.fromString(node, value);
            }
        }
    });
}

int32_t ZRGenApiAddEnumEntry(ZRBHandle nodeMap, const char* enumeration, const wchar_t* symbol) {
    return statusCall([&] {
        requireOut(symbol, "symbol");
        auto ref = lookupMap(nodeMap);
        MemoryNodeMap& map = ref->map().extensible();
        const std::string owner = requireText(enumeration, "enumeration name");
        // Emptiness is read before the entry is added, so only the first symbol becomes the
        // current value. Adding "A" then "B" leaves the value "A".
        const bool first = map.find(owner)->enumSymbols.empty();
        map.addEnumEntry(owner, symbol);
        if (first) {
            map.fromString(*map.find(owner), symbol);
        }
    });
}

}  // extern "C"
