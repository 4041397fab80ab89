// The parameter library's C entries.
#include "ZRGenApi.h"

#include <string>

#include "export_helpers.h"
#include "node_map.h"
#include "wide_text.h"

using namespace zrkit;

namespace {

Ref<NodeMapObject> lookupMap(ZRBHandle handle) {
    return lookup<NodeMapObject>(handle, kNodeMapInterface, "node map");
}

Ref<NodeObject> lookupNode(ZRBHandle handle) {
    return lookup<NodeObject>(handle, kNodeInterface, "node");
}

std::string requireName(const char* name, const char* what) {
    if (name == nullptr) {
        throw zrbBase::argument_null(std::string(what) + " must not be null");
    }
    return name;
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
        Node* found = map->map().find(requireName(name, "node name"));
        *node = makeHandle(std::make_unique<NodeObject>(map->shared(), found));
    });
}

int32_t ZRGenApiNodeType(ZRBHandle node, int32_t* type) {
    return statusCall([&] {
        requireOut(type, "type pointer");
        auto ref = lookupNode(node);
        *type = static_cast<int32_t>(ref->map().type(ref->node()));
    });
}

int32_t ZRGenApiNodeInfoInteger(ZRBHandle node, int32_t item, int64_t* value) {
    return statusCall([&] {
        requireOut(value, "value pointer");
        auto ref = lookupNode(node);
        *value = ref->map().info(ref->node(), item);
    });
}

int32_t ZRGenApiRegisterUpdateHandler(ZRBHandle node, ZRGenApiUpdateCallback callback,
                                      void* context, uint64_t* cookie) {
    return statusCall([&] {
        requireOut(cookie, "cookie pointer");
        auto ref = lookupNode(node);
        *cookie = ref->map().addHandler(ref->node(), callback, context);
    });
}

int32_t ZRGenApiUnregisterUpdateHandler(ZRBHandle node, uint64_t cookie) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        ref->map().removeHandler(ref->node(), cookie);
    });
}

int32_t ZRGenApiGetInteger(ZRBHandle node, int64_t* value) {
    return statusCall([&] {
        requireOut(value, "value pointer");
        auto ref = lookupNode(node);
        *value = ref->map().getInteger(ref->node());
    });
}

int32_t ZRGenApiSetInteger(ZRBHandle node, int64_t value) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        ref->map().setInteger(ref->node(), value);
    });
}

int32_t ZRGenApiGetFloat(ZRBHandle node, double* value) {
    return statusCall([&] {
        requireOut(value, "value pointer");
        auto ref = lookupNode(node);
        *value = ref->map().getFloat(ref->node());
    });
}

int32_t ZRGenApiSetFloat(ZRBHandle node, double value) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        ref->map().setFloat(ref->node(), value);
    });
}

int32_t ZRGenApiGetBoolean(ZRBHandle node, int32_t* value) {
    return statusCall([&] {
        requireOut(value, "value pointer");
        auto ref = lookupNode(node);
        *value = ref->map().getBoolean(ref->node()) ? 1 : 0;
    });
}

int32_t ZRGenApiSetBoolean(ZRBHandle node, int32_t value) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        ref->map().setBoolean(ref->node(), value != 0);
    });
}

int32_t ZRGenApiExecute(ZRBHandle node) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        ref->map().execute(ref->node());
    });
}

int32_t ZRGenApiToString(ZRBHandle node, wchar_t* buffer, size_t* length) {
    return statusCall([&] {
        auto ref = lookupNode(node);
        copyOut(ref->map().toString(ref->node()), buffer, length);
    });
}

int32_t ZRGenApiFromString(ZRBHandle node, const wchar_t* text) {
    return statusCall([&] {
        if (text == nullptr) {
            throw zrbBase::argument_null("text must not be null");
        }
        auto ref = lookupNode(node);
        ref->map().fromString(ref->node(), text);
    });
}

int32_t ZRGenApiCreateNodeMap(const char* name, ZRBHandle* nodeMap) {
    return statusCall([&] {
        requireOut(nodeMap, "node map out pointer");
        *nodeMap = nullptr;
        auto map = std::make_shared<NodeMap>(requireName(name, "node map name"));
        *nodeMap = makeHandle(std::make_unique<NodeMapObject>(std::move(map)));
    });
}

int32_t ZRGenApiAddNode(ZRBHandle nodeMap, const char* name, int32_t type, int64_t info15,
                        const wchar_t* value) {
    return statusCall([&] {
        auto ref = lookupMap(nodeMap);
        NodeMap& map = ref->map();
        if (type == 0 || type == -1) {
            throw zrbBase::invalid_argument("invalid node type");
        }
        Node& node =
            map.addNode(requireName(name, "node name"), static_cast<NodeType>(type), info15);
        if (value != nullptr && type != ZRGENAPI_NODE_ENUMERATION &&
            type != ZRGENAPI_NODE_COMMAND) {
            // Initial values go in as text; category and entry texts are fixed.
            if (type == ZRGENAPI_NODE_CATEGORY || type == ZRGENAPI_NODE_ENUMENTRY) {
                node.text = value;
            } else if (type >= ZRGENAPI_NODE_BOOLEAN && type <= ZRGENAPI_NODE_STRING) {
                map.fromString(node, value);
            }
        }
    });
}

int32_t ZRGenApiAddEnumEntry(ZRBHandle nodeMap, const char* enumeration, const wchar_t* symbol) {
    return statusCall([&] {
        if (symbol == nullptr) {
            throw zrbBase::argument_null("symbol must not be null");
        }
        auto ref = lookupMap(nodeMap);
        NodeMap& map = ref->map();
        const std::string owner = requireName(enumeration, "enumeration name");
        const bool first = map.find(owner)->enumSymbols.empty();
        map.addEnumEntry(owner, symbol);
        if (first) {
            map.fromString(*map.find(owner), symbol);
        }
    });
}

}  // extern "C"
