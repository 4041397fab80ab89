/*
 * Keeps a node map's records and values in memory: a vector owns the nodes in insertion order, and
 * a name-keyed map of raw pointers finds them. Every setter checks type, writability and range
 * inside update(), which holds the map's lock only while the change runs and notifies handlers
 * after releasing it, so a callback may read the map again. Getters take the same lock so they
 * read a consistent value. fromString parses the text and dispatches to the typed setters, so text
 * writes obey the same rules.
 */
#include "memory_node_map.h"

#include <algorithm>

#include "node_text.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

MemoryNodeMap::MemoryNodeMap(std::string name, std::string description)
    : NodeMap(std::move(name), std::move(description)) {}

// If change() throws, the guard releases the lock and notify() is skipped, so a rejected write
// reaches no handler.
template <class Change>
void MemoryNodeMap::update(Node& node, Change&& change) {
    {
        std::lock_guard lock(mutex_);
        change();
    }
    notify(node);
}

Node& MemoryNodeMap::addNode(std::string_view name, NodeType type, int64_t info15) {
    if (name.empty()) {
        throw zrbBase::invalid_argument("node name must not be empty");
    }
    std::lock_guard lock(mutex_);
    // A duplicate name is rejected before anything is stored, so nodes_ and byName_ always hold
    // the same nodes.
    if (byName_.find(name) != byName_.end()) {
        throw zrbBase::invalid_argument("node " + std::string(name) + " already exists");
    }
    auto node = std::make_unique<Node>();
    node->name = std::string(name);
    node->type = type;
    node->info15 = info15;
    // Enumeration entries and categories start read-only and every other type starts writable; the
    // typed add functions may then override the flag.
    node->writable = type != NodeType::EnumEntry && type != NodeType::Category;
    // The pointer stays valid after the move because the unique_ptr owns the heap node, not the
    // vector slot; byName_ keys on its own copy of the name.
    Node* raw = node.get();
    nodes_.push_back(std::move(node));
    byName_.emplace(raw->name, raw);
    return *raw;
}

Node& MemoryNodeMap::addInteger(std::string_view name, int64_t value, bool writable) {
    Node& node = addNode(name, NodeType::Integer);
    node.intValue = value;
    node.writable = writable;
    return node;
}

Node& MemoryNodeMap::addFloat(std::string_view name, double value, double min, double max) {
    Node& node = addNode(name, NodeType::Float);
    node.floatValue = value;
    node.floatMin = min;
    node.floatMax = max;
    return node;
}

Node& MemoryNodeMap::addString(std::string_view name, std::wstring value, bool writable) {
    Node& node = addNode(name, NodeType::String);
    node.text = std::move(value);
    node.writable = writable;
    return node;
}

Node& MemoryNodeMap::addBoolean(std::string_view name, bool value) {
    Node& node = addNode(name, NodeType::Boolean);
    node.boolValue = value;
    return node;
}

Node& MemoryNodeMap::addEnumeration(std::string_view name,
                                    const std::vector<std::wstring>& symbols) {
    Node& node = addNode(name, NodeType::Enumeration);
    // Each entry appends its symbol, so its intValue is its index; e.g. {L"Off", L"On"} gives
    // entries 0 and 1, and the current value becomes Off.
    for (const auto& symbol : symbols) {
        addEnumEntry(name, symbol);
    }
    if (!symbols.empty()) {
        node.text = symbols.front();
    }
    return node;
}

void MemoryNodeMap::addEnumEntry(std::string_view enumeration, const std::wstring& symbol) {
    // Throws out of range when no node has this name.
    Node* owner = find(enumeration);
    if (owner->type != NodeType::Enumeration) {
        throw zrbBase::invalid_argument("node " + owner->name + " is no enumeration");
    }
    // A repeated symbol yields the same entry name, which addNode rejects as a duplicate.
    Node& entry = addNode("EnumEntry_" + std::string(enumeration) + "_" + narrow(symbol),
                          NodeType::EnumEntry);
    // The lock is taken only after addNode returns, because addNode locks mutex_ itself and the
    // mutex is not recursive.
    std::lock_guard lock(mutex_);
    entry.text = symbol;
    entry.intValue = static_cast<int64_t>(owner->enumSymbols.size());
    owner->enumSymbols.push_back(symbol);
}

std::size_t MemoryNodeMap::count() const {
    std::lock_guard lock(mutex_);
    return nodes_.size();
}

std::string MemoryNodeMap::nameAt(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= nodes_.size()) {
        throw zrbBase::out_of_range("node index out of range");
    }
    return nodes_[index]->name;
}

Node* MemoryNodeMap::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
        throw zrbBase::out_of_range("no node for name " + std::string(name));
    }
    return it->second;
}

int64_t MemoryNodeMap::getInteger(const Node& node) const {
    std::lock_guard lock(mutex_);
    switch (node.type) {
        case NodeType::Integer:
        case NodeType::EnumEntry:
            return node.intValue;
        case NodeType::Boolean:
            return node.boolValue ? 1 : 0;
        case NodeType::Enumeration: {
            // The current symbol's position in the list; a text that is not in the list yields the
            // list's size.
            const auto it = std::find(node.enumSymbols.begin(), node.enumSymbols.end(), node.text);
            return it - node.enumSymbols.begin();
        }
        default:
            throw zrbBase::invalid_argument("node " + node.name + " has no integer value");
    }
}

void MemoryNodeMap::setInteger(Node& node, int64_t value) {
    update(node, [&] {
        if (node.type != NodeType::Integer) {
            throw zrbBase::invalid_argument("node " + node.name + " has no integer value");
        }
        requireWritable(node);
        // Bounds are inclusive, and by default they span the full int64 range.
        if (value < node.intMin || value > node.intMax) {
            throw zrbBase::out_of_range("value out of range for node " + node.name);
        }
        node.intValue = value;
    });
}

double MemoryNodeMap::getFloat(const Node& node) const {
    std::lock_guard lock(mutex_);
    if (node.type == NodeType::Float) {
        return node.floatValue;
    }
    if (node.type == NodeType::Integer) {
        return static_cast<double>(node.intValue);
    }
    throw zrbBase::invalid_argument("node " + node.name + " has no float value");
}

void MemoryNodeMap::setFloat(Node& node, double value) {
    update(node, [&] {
        if (node.type != NodeType::Float) {
            throw zrbBase::invalid_argument("node " + node.name + " has no float value");
        }
        requireWritable(node);
        // The negated test also rejects NaN, which fails both comparisons.
        if (!(value >= node.floatMin && value <= node.floatMax)) {
            throw zrbBase::out_of_range("value out of range for node " + node.name);
        }
        node.floatValue = value;
    });
}

bool MemoryNodeMap::getBoolean(const Node& node) const {
    std::lock_guard lock(mutex_);
    if (node.type != NodeType::Boolean) {
        throw zrbBase::invalid_argument("node " + node.name + " has no boolean value");
    }
    return node.boolValue;
}

void MemoryNodeMap::setBoolean(Node& node, bool value) {
    update(node, [&] {
        if (node.type != NodeType::Boolean) {
            throw zrbBase::invalid_argument("node " + node.name + " has no boolean value");
        }
        requireWritable(node);
        node.boolValue = value;
    });
}

void MemoryNodeMap::execute(Node& node) {
    update(node, [&] {
        if (node.type != NodeType::Command) {
            throw zrbBase::invalid_argument("node " + node.name + " is no command");
        }
        // A command holds no value; each call only counts up, and handlers are notified every
        // time.
        ++node.commandCount;
    });
}

std::wstring MemoryNodeMap::toString(const Node& node) const {
    std::lock_guard lock(mutex_);
    switch (node.type) {
        case NodeType::Integer:
            return widen(std::to_string(node.intValue));
        case NodeType::Float:
            return formatDouble(node.floatValue);
        case NodeType::Boolean:
            return node.boolValue ? L"true" : L"false";
        case NodeType::String:
        case NodeType::Enumeration:
        case NodeType::EnumEntry:
        case NodeType::Category:
            return node.text;
        case NodeType::Command:
            return L"";
        default:
            throw zrbBase::invalid_argument("node " + node.name + " has no text value");
    }
}

void MemoryNodeMap::fromString(Node& node, std::wstring_view text) {
    // The text is narrowed once for parsing and messages; the typed cases rely on the setters to
    // lock and notify.
    const std::string narrowText = narrow(text);
    switch (node.type) {
        case NodeType::Integer:
            setInteger(node, parseInteger(narrowText, node.name));
            return;
        case NodeType::Float:
            setFloat(node, parseFloat(narrowText, node.name));
            return;
        case NodeType::Boolean:
            setBoolean(node, parseBoolean(narrowText, node.name));
            return;
        case NodeType::Command:
            execute(node);
            return;
        case NodeType::String:
        case NodeType::Enumeration:
            // An enumeration accepts only one of its listed symbols, compared on the original wide
            // text.
            update(node, [&] {
                requireWritable(node);
                if (node.type == NodeType::Enumeration &&
                    std::find(node.enumSymbols.begin(), node.enumSymbols.end(), text) ==
                        node.enumSymbols.end()) {
                    throw zrbBase::invalid_argument("no entry " + narrowText + " in enumeration " +
                                                    node.name);
                }
                node.text = std::wstring(text);
            });
            return;
        // Entries and categories cannot be set from text, whatever their writable flag.
        case NodeType::EnumEntry:
        case NodeType::Category:
            throw zrbBase::invalid_argument("node " + node.name + " is not writable");
        default:
            throw zrbBase::invalid_argument("node " + node.name + " has no text value");
    }
}

void MemoryNodeMap::publishInteger(std::string_view name, int64_t value) {
    Node* node = find(name);
    {
        std::lock_guard lock(mutex_);
        // No type or writable check is done here, and an unchanged value returns early, so
        // repeating the same value raises no callbacks.
        if (node->intValue == value) {
            return;
        }
        node->intValue = value;
    }
    notify(*node);
}

// Called inside update's change, so it runs under the lock, and its exception leaves the value
// unchanged with no handler notified.
void MemoryNodeMap::requireWritable(const Node& node) const {
    if (!node.writable) {
        throw zrbBase::invalid_argument("node " + node.name + " is not writable");
    }
}

}  // namespace Contracts::Kit
