// A node map that holds its nodes and values itself: the mock camera's maps,
// the stream and buffer maps, and maps that hosts build through the
// parameter library.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "node_map.h"

namespace Contracts::Kit {

class MemoryNodeMap final : public NodeMap {
public:
    explicit MemoryNodeMap(std::string name, std::string description = {});

    // Building (before the map is shared, or under its own lock).
    Node& addNode(std::string_view name, NodeType type, int64_t info15 = 0);
    Node& addInteger(std::string_view name, int64_t value, bool writable = true);
    Node& addFloat(std::string_view name, double value, double min, double max);
    Node& addString(std::string_view name, std::wstring value, bool writable = true);
    Node& addBoolean(std::string_view name, bool value);
    // Adds the enumeration and one entry node "EnumEntry_<name>_<symbol>" per
    // symbol; the first symbol is the current value.
    Node& addEnumeration(std::string_view name, const std::vector<std::wstring>& symbols);
    void addEnumEntry(std::string_view enumeration, const std::wstring& symbol);

    std::size_t count() const override;
    std::string nameAt(std::size_t index) const override;
    Node* find(std::string_view name) const override;

    int64_t getInteger(const Node& node) const override;
    void setInteger(Node& node, int64_t value) override;
    double getFloat(const Node& node) const override;
    void setFloat(Node& node, double value) override;
    bool getBoolean(const Node& node) const override;
    void setBoolean(Node& node, bool value) override;
    void execute(Node& node) override;
    std::wstring toString(const Node& node) const override;
    void fromString(Node& node, std::wstring_view text) override;

    MemoryNodeMap& extensible() override { return *this; }

    // The driver's own writes, ignoring the writable flag.
    void publishInteger(std::string_view name, int64_t value);

private:
    // Runs change() under the map's lock, then tells the node's handlers.
    template <class Change>
    void update(Node& node, Change&& change);
    void requireWritable(const Node& node) const;

    std::vector<std::unique_ptr<Node>> nodes_;
    std::map<std::string, Node*, std::less<>> byName_;
};

}  // namespace Contracts::Kit
