#include <cctype>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <yaml-cpp/depthguard.h>

#include "telemetry/atomic_file.h"
#include "telemetry/collector_config.h"
#include "telemetry/collector_yaml.h"
#include "telemetry/file_text.h"
#include "utf8.h"

namespace Telemetry {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Consumes a run of characters accepted by `accept`; returns its length.
template <typename Accept>
std::size_t skipWhile(std::string_view& text, Accept accept) {
    std::size_t n = 0;
    while (n < text.size() && accept(text[n])) {
        ++n;
    }
    text.remove_prefix(n);
    return n;
}

bool isNumber(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'x')) {
        const bool hex = text[1] == 'x';
        text.remove_prefix(2);
        return skipWhile(text,
                         [hex](char c) {
                             return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                        : (c >= '0' && c <= '7');
                         }) > 0 &&
               text.empty();
    }
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    if (text == ".inf" || text == ".Inf" || text == ".INF") {
        return true;
    }
    std::size_t digits = skipWhile(text, isDigit);
    if (!text.empty() && text[0] == '.') {
        text.remove_prefix(1);
        digits += skipWhile(text, isDigit);
    }
    if (digits == 0) {
        return false;
    }
    if (!text.empty() && (text[0] == 'e' || text[0] == 'E')) {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
            text.remove_prefix(1);
        }
        if (skipWhile(text, isDigit) == 0) {
            return false;
        }
    }
    return text.empty();
}

// True when a plain scalar with this text reads back as null, a boolean or a
// number (YAML 1.2 core schema) instead of a string. Hand-written: the
// standard regex recurses per character and overflows on long values.
bool resolvesAsNonString(std::string_view text) {
    static constexpr std::string_view words[] = {"",      "~",    "null", "Null",  "NULL",
                                                 "true",  "True", "TRUE", "false", "False",
                                                 "FALSE", ".nan", ".NaN", ".NAN"};
    for (std::string_view word : words) {
        if (text == word) {
            return true;
        }
    }
    return isNumber(text);
}

bool isString(const YAML::Node& node) {
    return node.IsScalar() && (node.Tag() != "?" || !resolvesAsNonString(node.Scalar()));
}

// The reader keeps bytes that are not UTF-8 and noncharacters as they are,
// and the writer could not put them back; such a value counts as no string.
std::string stringValue(const YAML::Node& node) {
    if (!isString(node) || firstInvalidUtf8Byte(node.Scalar()) != std::string_view::npos ||
        firstNoncharacter(node.Scalar()).index != std::string_view::npos) {
        throw std::runtime_error("value is not a string");
    }
    return node.Scalar();
}

// The value under `key` of a mapping, or an undefined node. Does not touch
// the document (operator[] of yaml-cpp may insert or throw on non-mappings).
YAML::Node findKey(const YAML::Node& map, const std::string& key) {
    if (map.IsMap()) {
        for (const auto& entry : map) {
            if (entry.first.IsScalar() && entry.first.Scalar() == key) {
                return entry.second;
            }
        }
    }
    return YAML::Node(YAML::NodeType::Undefined);
}

YAML::Node lookup(const YAML::Node& map, const std::string& key) {
    YAML::Node value = findKey(map, key);
    if (!value.IsDefined()) {
        throw std::out_of_range("invalid map<K, T> key");
    }
    return value;
}

// Applies the entries of "exporters" or "receivers" one by one; a bad entry
// (unknown id, trait not allowed for it, value not a string) is skipped.
void applyEntries(ComponentList& list, const YAML::Node& section, const char* fileKey,
                  void (*setFile)(ComponentList&, const std::string&, const std::string&)) {
    if (!section.IsMap()) {
        return;
    }
    std::multimap<std::string, YAML::Node> entries;  // applied in key order
    for (const auto& entry : section) {
        if (entry.first.IsScalar()) {
            entries.emplace(entry.first.Scalar(), entry.second);
        }
    }
    for (const auto& [id, value] : entries) {
        try {
            if (const YAML::Node file = findKey(value, fileKey); file.IsDefined()) {
                setFile(list, id, stringValue(file));
            }
            if (const YAML::Node endpoint = findKey(value, "endpoint"); endpoint.IsDefined()) {
                setComponentEndpoint(list, id, stringValue(endpoint));
            }
        } catch (const std::exception&) {
            // The rest of this entry is abandoned; the other entries still apply.
        }
    }
}

// Plain scalars hold printable characters only: a raw carriage return is
// read back as a line break, other controls make the document unreadable to
// strict readers. The emitter escapes them in double-quoted scalars.
bool hasNonPrintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F) ||
            text.substr(i, 3) == "\xEF\xBB\xBF") {
            return true;
        }
    }
    return false;
}

// YAML text is Unicode: the emitter would silently replace bytes that are
// not UTF-8, so such a value is refused before anything is written.
void emitString(YAML::Emitter& out, const std::string& text) {
    if (const std::size_t index = firstInvalidUtf8Byte(text); index != std::string::npos) {
        static constexpr char hex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(text[index]);
        throw std::runtime_error(
            "cannot write the collector configuration: invalid UTF-8 byte at index " +
            std::to_string(index) + ": 0x" + hex[byte >> 4] + hex[byte & 0xF]);
    }
    // Noncharacters are not YAML text: the emitter replaces them in quoted
    // scalars, and strict readers refuse them raw.
    if (const CodePointAt found = firstNoncharacter(text); found.index != std::string::npos) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(found.value));
        throw std::runtime_error("cannot write the collector configuration: noncharacter " +
                                 std::string(code) + " at index " + std::to_string(found.index));
    }
    if (resolvesAsNonString(text) || hasNonPrintable(text)) {
        out << YAML::DoubleQuoted;
    }
    out << text;
}

void emitFlowList(YAML::Emitter& out, const ComponentList& list, ComponentTrait trait) {
    out << YAML::Flow << YAML::BeginSeq;
    for (const CollectorComponent& component : list) {
        if (component.active && component.trait == trait) {
            emitString(out, component.id);
        }
    }
    out << YAML::EndSeq;
}

void emitExporter(YAML::Emitter& out, const CollectorComponent& component) {
    out << YAML::BeginMap;  // keys in byte order: endpoint, path, tls
    if (component.endpoint) {
        out << YAML::Key << "endpoint" << YAML::Value;
        emitString(out, *component.endpoint);
    }
    if (component.exportPath) {
        out << YAML::Key << "path" << YAML::Value;
        emitString(out, *component.exportPath);
    }
    if (component.insecure) {
        out << YAML::Key << "tls" << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key
            << "insecure" << YAML::Value << true << YAML::EndMap;
    }
    out << YAML::EndMap;
}

void emitReceiver(YAML::Emitter& out, const CollectorComponent& component) {
    if (!component.include) {
        out << YAML::Null;  // the collector's defaults
        return;
    }
    out << YAML::BeginMap << YAML::Key << "include" << YAML::Value;
    emitString(out, *component.include);
    out << YAML::EndMap;
}

void emitPipeline(YAML::Emitter& out, const ComponentList& list, ComponentTrait exporters,
                  ComponentTrait receivers) {
    out << YAML::BeginMap;
    out << YAML::Key << "exporters" << YAML::Value;
    emitFlowList(out, list, exporters);
    out << YAML::Key << "receivers" << YAML::Value;
    emitFlowList(out, list, receivers);
    out << YAML::EndMap;
}

YAML::Node parseYaml(const std::string& text) {
    try {
        return YAML::Load(text);
    } catch (const YAML::DeepRecursion& error) {
        // The library words this one as "bad file"; say what is wrong.
        throw std::runtime_error("yaml-cpp: error at line " + std::to_string(error.mark.line + 1) +
                                 ", column " + std::to_string(error.mark.column + 1) +
                                 ": nesting too deep");
    }
}

// The emitter writes a null as "~"; the file shows a receiver without settings
// as its key with no value. Every string that would read back as a null is
// quoted, so a bare "~" at a line's end is always one of those nulls.
std::string withBareNulls(std::string text) {
    constexpr std::string_view kNull = ": ~\n";
    for (std::size_t at = text.find(kNull); at != std::string::npos; at = text.find(kNull, at)) {
        text.replace(at, kNull.size(), ":\n");
    }
    return text;
}

}  // namespace

void applyActiveComponents(ComponentList& list, const YAML::Node& document, ComponentTrait trait) {
    const char* signal = nullptr;
    const char* role = nullptr;
    switch (trait) {
        case LogsReceiver:
            signal = "logs", role = "receivers";
            break;
        case LogsExporter:
            signal = "logs", role = "exporters";
            break;
        case TracesReceiver:
            signal = "traces", role = "receivers";
            break;
        case TracesExporter:
            signal = "traces", role = "exporters";
            break;
        default:
            throw std::runtime_error("unknown trait for applying active components");
    }
    const YAML::Node ids =
        lookup(lookup(lookup(lookup(document, "service"), "pipelines"), signal), role);
    for (const std::string& id : ids.as<std::vector<std::string>>()) {
        list[findComponent(list, id)].active = true;
    }
}

ComponentList loadCollectorComponents(const std::filesystem::path& file) {
    ComponentList list = defaultCollectorComponents();
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error)) {
        return list;
    }
    const YAML::Node document = parseYaml(readFileText(file));
    applyEntries(list, findKey(document, "exporters"), "path", &setComponentPath);
    applyEntries(list, findKey(document, "receivers"), "include", &setComponentInclude);
    for (CollectorComponent& component : list) {
        component.active = false;
    }
    for (ComponentTrait trait : {LogsExporter, LogsReceiver, TracesExporter, TracesReceiver}) {
        applyActiveComponents(list, document, trait);
    }
    return list;
}

std::string buildCollectorYaml(const ComponentList& list) {
    // Mappings are written with their keys in byte order.
    std::map<std::string, const CollectorComponent*> exporters;
    std::map<std::string, const CollectorComponent*> receivers;
    for (const CollectorComponent& component : list) {
        switch (component.trait) {
            case LogsExporter:
            case TracesExporter:
                exporters[component.id] = &component;
                break;
            case LogsReceiver:
            case TracesReceiver:
                receivers[component.id] = &component;
                break;
            default:
                throw std::runtime_error("invalid component trait");
        }
    }

    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "exporters" << YAML::Value << YAML::BeginMap;
    for (const auto& [id, component] : exporters) {
        out << YAML::Key << id << YAML::Value;
        emitExporter(out, *component);
    }
    out << YAML::EndMap;
    out << YAML::Key << "receivers" << YAML::Value << YAML::BeginMap;
    for (const auto& [id, component] : receivers) {
        out << YAML::Key << id << YAML::Value;
        emitReceiver(out, *component);
    }
    out << YAML::EndMap;
    out << YAML::Key << "service" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "pipelines" << YAML::Value << YAML::BeginMap;
    out << YAML::Key << "logs" << YAML::Value;
    emitPipeline(out, list, LogsExporter, LogsReceiver);
    out << YAML::Key << "traces" << YAML::Value;
    emitPipeline(out, list, TracesExporter, TracesReceiver);
    out << YAML::EndMap;
    out << YAML::Key << "telemetry" << YAML::Value << YAML::Flow << YAML::BeginMap << YAML::Key
        << "metrics" << YAML::Value << YAML::BeginMap << YAML::Key << "level" << YAML::Value
        << "none" << YAML::EndMap << YAML::EndMap;
    out << YAML::EndMap;
    out << YAML::EndMap;
    if (!out.good()) {
        throw std::runtime_error("cannot write the collector configuration: " + out.GetLastError());
    }
    return withBareNulls(std::string(out.c_str()) + "\n");
}

void writeCollectorConfig(const ComponentList& list, const std::filesystem::path& file) {
    if (file.empty()) {
        return;
    }
    writeFileAtomically(file, buildCollectorYaml(list));
}

}  // namespace Telemetry
