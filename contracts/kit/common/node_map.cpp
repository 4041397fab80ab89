#include "node_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::wstring formatDouble(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

template <class T>
T parseNumber(const std::string& text, const std::string& nodeName) {
    T value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && *first == ' ') {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        throw zrbBase::out_of_range("value out of range for node " + nodeName);
    }
    if (result.ec != std::errc() || result.ptr != last || first == last) {
        throw zrbBase::invalid_argument("'" + text + "' is no valid value for node " + nodeName);
    }
    return value;
}

}  // namespace

NodeMap::NodeMap(std::string name, std::string description)
    : name_(std::move(name)), description_(std::move(description)) {}

template <class Change>
void NodeMap::update(Node& node, Change&& change) {
    {
        std::lock_guard lock(mutex_);
        change();
    }
    notify(node);
}

Node& NodeMap::addNode(std::string_view name, NodeType type, int64_t info15) {
    if (name.empty()) {
        throw zrbBase::invalid_argument("node name must not be empty");
    }
    std::lock_guard lock(mutex_);
    if (byName_.find(name) != byName_.end()) {
        throw zrbBase::invalid_argument("node " + std::string(name) + " already exists");
    }
    auto node = std::make_unique<Node>();
    node->name = std::string(name);
    node->type = type;
    node->info15 = info15;
    node->writable = type != NodeType::EnumEntry && type != NodeType::Category;
    Node* raw = node.get();
    nodes_.push_back(std::move(node));
    byName_.emplace(raw->name, raw);
    return *raw;
}

Node& NodeMap::addInteger(std::string_view name, int64_t value, bool writable) {
    Node& node = addNode(name, NodeType::Integer);
    node.intValue = value;
    node.writable = writable;
    return node;
}

Node& NodeMap::addFloat(std::string_view name, double value, double min, double max) {
    Node& node = addNode(name, NodeType::Float);
    node.floatValue = value;
    node.floatMin = min;
    node.floatMax = max;
    return node;
}

Node& NodeMap::addString(std::string_view name, std::wstring value, bool writable) {
    Node& node = addNode(name, NodeType::String);
    node.text = std::move(value);
    node.writable = writable;
    return node;
}

Node& NodeMap::addBoolean(std::string_view name, bool value) {
    Node& node = addNode(name, NodeType::Boolean);
    node.boolValue = value;
    return node;
}

Node& NodeMap::addEnumeration(std::string_view name, const std::vector<std::wstring>& symbols) {
    Node& node = addNode(name, NodeType::Enumeration);
    for (const auto& symbol : symbols) {
        addEnumEntry(name, symbol);
    }
    if (!symbols.empty()) {
        node.text = symbols.front();
    }
    return node;
}

void NodeMap::addEnumEntry(std::string_view enumeration, const std::wstring& symbol) {
    Node* owner = find(enumeration);
    if (owner->type != NodeType::Enumeration) {
        throw zrbBase::invalid_argument("node " + owner->name + " is no enumeration");
    }
    Node& entry = addNode("EnumEntry_" + std::string(enumeration) + "_" + narrow(symbol),
                          NodeType::EnumEntry);
    std::lock_guard lock(mutex_);
    entry.text = symbol;
    entry.intValue = static_cast<int64_t>(owner->enumSymbols.size());
    owner->enumSymbols.push_back(symbol);
}

std::size_t NodeMap::count() const {
    std::lock_guard lock(mutex_);
    return nodes_.size();
}

std::string NodeMap::nameAt(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= nodes_.size()) {
        throw zrbBase::out_of_range("node index out of range");
    }
    return nodes_[index]->name;
}

Node* NodeMap::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
        throw zrbBase::out_of_range("no node for name " + std::string(name));
    }
    return it->second;
}

NodeType NodeMap::type(const Node& node) const {
    return node.type;
}

int64_t NodeMap::info(const Node& node, int32_t item) const {
    if (item != 15) {
        throw zrbBase::out_of_range("unknown node information item " + std::to_string(item));
    }
    return node.info15;
}

int64_t NodeMap::getInteger(const Node& node) const {
    std::lock_guard lock(mutex_);
    switch (node.type) {
        case NodeType::Integer:
        case NodeType::EnumEntry:
            return node.intValue;
        case NodeType::Boolean:
            return node.boolValue ? 1 : 0;
        case NodeType::Enumeration: {
            const auto it = std::find(node.enumSymbols.begin(), node.enumSymbols.end(), node.text);
            return it - node.enumSymbols.begin();
        }
        default:
            throw zrbBase::invalid_argument("node " + node.name + " has no integer value");
    }
}

void NodeMap::setInteger(Node& node, int64_t value) {
    update(node, [&] {
        if (node.type != NodeType::Integer) {
            throw zrbBase::invalid_argument("node " + node.name + " has no integer value");
        }
        requireWritable(node);
        if (value < node.intMin || value > node.intMax) {
            throw zrbBase::out_of_range("value out of range for node " + node.name);
        }
        node.intValue = value;
    });
}

double NodeMap::getFloat(const Node& node) const {
    std::lock_guard lock(mutex_);
    if (node.type == NodeType::Float) {
        return node.floatValue;
    }
    if (node.type == NodeType::Integer) {
        return static_cast<double>(node.intValue);
    }
    throw zrbBase::invalid_argument("node " + node.name + " has no float value");
}

void NodeMap::setFloat(Node& node, double value) {
    update(node, [&] {
        if (node.type != NodeType::Float) {
            throw zrbBase::invalid_argument("node " + node.name + " has no float value");
        }
        requireWritable(node);
        if (!(value >= node.floatMin && value <= node.floatMax)) {
            throw zrbBase::out_of_range("value out of range for node " + node.name);
        }
        node.floatValue = value;
    });
}

bool NodeMap::getBoolean(const Node& node) const {
    std::lock_guard lock(mutex_);
    if (node.type != NodeType::Boolean) {
        throw zrbBase::invalid_argument("node " + node.name + " has no boolean value");
    }
    return node.boolValue;
}

void NodeMap::setBoolean(Node& node, bool value) {
    update(node, [&] {
        if (node.type != NodeType::Boolean) {
            throw zrbBase::invalid_argument("node " + node.name + " has no boolean value");
        }
        requireWritable(node);
        node.boolValue = value;
    });
}

void NodeMap::execute(Node& node) {
    update(node, [&] {
        if (node.type != NodeType::Command) {
            throw zrbBase::invalid_argument("node " + node.name + " is no command");
        }
        ++node.commandCount;
    });
}

std::wstring NodeMap::toString(const Node& node) const {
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

void NodeMap::fromString(Node& node, std::wstring_view text) {
    const std::string narrowText = narrow(text);
    switch (node.type) {
        case NodeType::Integer:
            setInteger(node, parseNumber<int64_t>(narrowText, node.name));
            return;
        case NodeType::Float: {
            const double value = parseNumber<double>(narrowText, node.name);
            if (!std::isfinite(value)) {
                throw zrbBase::invalid_argument("'" + narrowText + "' is no valid value for node " +
                                                node.name);
            }
            setFloat(node, value);
            return;
        }
        case NodeType::Boolean: {
            const std::string lower = lowerAscii(narrowText);
            if (lower != "true" && lower != "false" && lower != "1" && lower != "0") {
                throw zrbBase::invalid_argument("'" + narrowText + "' is no valid value for node " +
                                                node.name);
            }
            setBoolean(node, lower == "true" || lower == "1");
            return;
        }
        case NodeType::Command:
            execute(node);
            return;
        case NodeType::String:
        case NodeType::Enumeration:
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
        case NodeType::EnumEntry:
        case NodeType::Category:
            throw zrbBase::invalid_argument("node " + node.name + " is not writable");
        default:
            throw zrbBase::invalid_argument("node " + node.name + " has no text value");
    }
}

void NodeMap::publishInteger(std::string_view name, int64_t value) {
    Node* node = find(name);
    {
        std::lock_guard lock(mutex_);
        if (node->intValue == value) {
            return;
        }
        node->intValue = value;
    }
    notify(*node);
}

uint64_t NodeMap::addHandler(Node& node, UpdateCallback callback, void* context) {
    if (callback == nullptr) {
        throw zrbBase::argument_null("update callback must not be null");
    }
    std::lock_guard lock(mutex_);
    const uint64_t cookie = nextCookie_++;
    node.handlers.push_back({cookie, callback, context});
    return cookie;
}

void NodeMap::removeHandler(Node& node, uint64_t cookie) {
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
        handlers = node.handlers;
    }
    for (const auto& handler : handlers) {
        handler.callback(handler.context, node.name.c_str());
    }
}

void NodeMap::requireWritable(const Node& node) const {
    if (!node.writable) {
        throw zrbBase::invalid_argument("node " + node.name + " is not writable");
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
