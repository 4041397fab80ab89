// GenApi-style node maps: named, typed parameters with text and typed value
// access and update callbacks. Shared by the device, stream and buffer
// objects of the driver and reached by the parameter library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kit_object.h"

namespace Contracts::Kit {

// Node type codes as the parameter library reports them.
enum class NodeType : int32_t {
    Boolean = 1,
    Category = 2,
    Command = 3,
    Enumeration = 4,
    EnumEntry = 5,
    Float = 6,
    Integer = 7,
    String = 8,
    Port = 9,
    Register = 10,
    Other = 11,
};

using UpdateCallback = void (*)(void* context, const char* nodeName);

struct Node {
    std::string name;
    NodeType type = NodeType::Other;
    int64_t info15 = 0;  // > 0: register-backed
    bool writable = true;
    int64_t intValue = 0;
    int64_t intMin = INT64_MIN;
    int64_t intMax = INT64_MAX;
    double floatValue = 0.0;
    double floatMin = -1e300;
    double floatMax = 1e300;
    bool boolValue = false;
    std::wstring text;                      // string value, enumeration symbol, category children
    std::vector<std::wstring> enumSymbols;  // enumeration: its entries' symbols
    uint64_t commandCount = 0;

    struct Handler {
        uint64_t cookie;
        UpdateCallback callback;
        void* context;
    };
    std::vector<Handler> handlers;
};

// A node map as the parameter library reaches it: node records found by
// name, and their values read and written through the map that owns them.
// The in-memory map (MemoryNodeMap) holds its values itself; a camera's
// feature tree reads and writes them on the camera.
class MemoryNodeMap;

class NodeMap {
public:
    NodeMap(std::string name, std::string description);
    virtual ~NodeMap() = default;
    NodeMap(const NodeMap&) = delete;
    NodeMap& operator=(const NodeMap&) = delete;

    const std::string& name() const { return name_; }
    const std::string& description() const { return description_; }

    virtual std::size_t count() const = 0;
    virtual std::string nameAt(std::size_t index) const = 0;
    // Throws "no node for name" (out of range) when missing. The record
    // lives as long as the map.
    virtual Node* find(std::string_view name) const = 0;

    NodeType type(const Node& node) const { return node.type; }
    virtual int64_t info(const Node& node, int32_t item) const;
    virtual int64_t getInteger(const Node& node) const = 0;
    virtual void setInteger(Node& node, int64_t value) = 0;
    virtual double getFloat(const Node& node) const = 0;
    virtual void setFloat(Node& node, double value) = 0;
    virtual bool getBoolean(const Node& node) const = 0;
    virtual void setBoolean(Node& node, bool value) = 0;
    virtual void execute(Node& node) = 0;
    virtual std::wstring toString(const Node& node) const = 0;
    virtual void fromString(Node& node, std::wstring_view text) = 0;

    // The map that the parameter library's building entries extend; throws
    // for maps that cannot grow.
    virtual MemoryNodeMap& extensible();

    uint64_t addHandler(Node& node, UpdateCallback callback, void* context);
    // No callback of the handler runs after this returns (unless from the
    // callback itself).
    void removeHandler(Node& node, uint64_t cookie);

protected:
    // Tells the node's handlers that its value changed.
    void notify(const Node& node);
    // A handler was added to the node: a map whose values change outside
    // its own writes starts watching it here.
    virtual void watch(Node&) {}

    // Guards the node records (and an in-memory map's values).
    mutable std::mutex mutex_;

private:
    std::string name_;
    std::string description_;
    std::recursive_mutex callbackMutex_;
    uint64_t nextCookie_ = 1;
};

// The handle object of a node map.
class NodeMapObject final : public KitObject {
public:
    explicit NodeMapObject(std::shared_ptr<NodeMap> map) : map_(std::move(map)) {}
    NodeMap& map() const { return *map_; }
    const std::shared_ptr<NodeMap>& shared() const { return map_; }

protected:
    void listInterfaces(InterfaceList& list) override { list.add(kNodeMapInterface, this); }

private:
    std::shared_ptr<NodeMap> map_;
};

// The handle object of one node; it keeps its map alive.
class NodeObject final : public KitObject {
public:
    NodeObject(std::shared_ptr<NodeMap> map, Node* node) : map_(std::move(map)), node_(node) {}
    NodeMap& map() const { return *map_; }
    Node& node() const { return *node_; }

protected:
    void listInterfaces(InterfaceList& list) override { list.add(kNodeInterface, this); }

private:
    std::shared_ptr<NodeMap> map_;
    Node* node_;
};

// Objects that own node maps (devices, streams, delivered buffers).
class NodeMapHost {
public:
    virtual ~NodeMapHost() = default;
    virtual bool hasEnumerableNodeMaps() const = 0;
    virtual bool hasLegacyNodeMap() const = 0;
    virtual std::vector<std::string> nodeMapNames() const = 0;
    // Throws "no node map for name" (out of range) when missing.
    virtual std::shared_ptr<NodeMap> nodeMap(std::string_view name) = 0;
    virtual std::string description() const { return {}; }
};

// The text of a value in a caller's buffer by the two-call pattern: with a
// null buffer *size gets the length with the terminating NUL; a buffer
// shorter than that fails (out of range) and also reports the length.
void copyOut(std::string_view text, char* buffer, std::size_t* size);
void copyOut(std::wstring_view text, wchar_t* buffer, std::size_t* size);

}  // namespace Contracts::Kit
