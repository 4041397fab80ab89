// A node map of a device, stream or delivered buffer: the names of all its
// nodes, read once, and the node objects, made on demand and shared while
// somebody holds them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zrb/genapi/nodes.h"
#include "zrb/kit_handle.h"

namespace Zrb::GenApi {

class NodeMap : public std::enable_shared_from_this<NodeMap> {
    struct Passkey {};

public:
    // Takes the node-map handle over and reads the node names. The
    // description is asked of ownerHandle (the device, stream or buffer the
    // map belongs to) when it can describe its maps; a null owner has none.
    // Throws std::invalid_argument "handle must not be null" for an empty
    // handle, and the kit's error behind a fixed text when reading fails.
    static std::shared_ptr<NodeMap> Create(KitHandle handle, std::wstring name,
                                           ZRBHandle ownerHandle);

    NodeMap(Passkey, KitHandle handle, std::wstring name);
    NodeMap(const NodeMap&) = delete;
    NodeMap& operator=(const NodeMap&) = delete;

    // The node of that name, else of "Cust::" + name, else of "Std::" +
    // name; std::out_of_range "no node for name" when there is none. The
    // same object comes back for as long as somebody holds it.
    std::shared_ptr<GenApi::Node> Node(const std::wstring& name);

    // As above, as a T; std::runtime_error "requested node can not be casted
    // to the given type" when the node is no T.
    template <class T>
    std::shared_ptr<T> Node(const std::wstring& name);

    ZRBHandle Handle() const noexcept { return handle_.get(); }
    const std::wstring& Name() const noexcept { return name_; }
    const std::wstring& Description() const noexcept { return description_; }
    std::vector<std::wstring> NodeNames() const;
    // Milliseconds of the steady clock when the map was made.
    int64_t CreatedTicks() const noexcept { return created_; }

private:
    void ReadDescription(ZRBHandle ownerHandle);
    void ReadNodeNames();
    std::shared_ptr<GenApi::Node> CreateNode(const std::wstring& key);

    KitHandle handle_;
    std::wstring name_;
    std::wstring description_;
    // Used from one thread at a time (no lock): filled at construction,
    // the weak pointers set as nodes are made.
    std::map<std::wstring, std::weak_ptr<GenApi::Node>> nodes_;
    int64_t created_;
};

template <class T>
std::shared_ptr<T> NodeMap::Node(const std::wstring& name) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(Node(name));
    if (!typed) {
        throw std::runtime_error("requested node can not be casted to the given type");
    }
    return typed;
}

}  // namespace Zrb::GenApi
