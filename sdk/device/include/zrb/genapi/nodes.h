// The node classes of a GenApi node map: one class per kit node type, with
// register-backed variants of the float, integer and string nodes. A node
// keeps its map alive; the map hands nodes out (NodeMap::Node).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zrb/kit_handle.h"

namespace Zrb::GenApi {

class NodeMap;

class Node {
public:
    using UpdateHandler = std::function<void(Node&)>;

    explicit Node(KitHandle handle);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    ZRBHandle Handle() const noexcept { return handle_.get(); }
    const std::shared_ptr<NodeMap>& GetNodeMap() const noexcept { return nodeMap_; }

    // The handler runs after each change the kit reports, on the thread that
    // made it, under the node's mutex; what it throws is dropped. The mutex
    // is recursive, so a handler may change the node or add handlers (those
    // run from the next change on).
    void AddUpdateHandler(UpdateHandler handler);

    // The node's mutex: no update handler runs while it is held.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

private:
    friend class NodeMap;

    // Ties the node to its map and subscribes to the kit's change reports.
    void Attach(std::shared_ptr<NodeMap> nodeMap);
    // Ends the change reports; the kit runs no callback once this returns.
    // The map calls it before a node's destruction starts, so that no
    // handler meets a node half destroyed.
    void Detach() noexcept;
    static void OnKitUpdate(void* context, const char* nodeName) noexcept;

    KitHandle handle_;
    std::shared_ptr<NodeMap> nodeMap_;
    mutable std::recursive_mutex mutex_;
    std::vector<UpdateHandler> updateHandlers_;
    std::optional<uint64_t> updateCookie_;
};

class ValueNode : public Node {
public:
    using Node::Node;

    // The value as the kit writes it.
    virtual std::wstring ToString() const;
    virtual void FromString(const std::wstring& text);
};

class BooleanNode : public ValueNode {
public:
    using ValueNode::ValueNode;
};

class CommandNode : public ValueNode {
public:
    using ValueNode::ValueNode;
};

class FloatNode : public ValueNode {
public:
    using ValueNode::ValueNode;
};

class StringNode : public ValueNode {
public:
    using ValueNode::ValueNode;
};

class CategoryNode : public ValueNode {
public:
    using ValueNode::ValueNode;
    // Throws std::logic_error "not implemented".
    void FromString(const std::wstring& text) override;
};

class EnumEntryNode : public ValueNode {
public:
    using ValueNode::ValueNode;
    // Throws std::logic_error "not supported for enum entry node".
    void FromString(const std::wstring& text) override;
};

class SelectorNode : public ValueNode {
public:
    using ValueNode::ValueNode;
};

class IntegerNode : public SelectorNode {
public:
    using SelectorNode::SelectorNode;
    int64_t GetValue() const;
};

class EnumerationNode : public SelectorNode {
public:
    using SelectorNode::SelectorNode;
};

class FloatRegNode : public FloatNode {
public:
    using FloatNode::FloatNode;
};

class IntRegNode : public IntegerNode {
public:
    using IntegerNode::IntegerNode;
};

class StringRegNode : public StringNode {
public:
    using StringNode::StringNode;
};

class RegisterNode : public Node {
public:
    using Node::Node;
};

class PortNode : public Node {
public:
    using Node::Node;
};

}  // namespace Zrb::GenApi
