/*
 * Keeps the collector's component list: a fixed default set, one shared instance loaded from the
 * configuration file on first use, and setters that find a component by id and change one field.
 * Each operation has a form that takes a list and a form that acts on the shared instance. That
 * instance is returned by reference, so changes stay in memory until saveCollectorConfig writes
 * them. The endpoint, include and export path setters accept only the ids whose kind has that
 * field.
 */
#include <algorithm>
#include <stdexcept>

#include "telemetry/collector_config.h"
#include "telemetry/paths.h"

namespace Telemetry {
namespace {

// The id is looked up first, so an unknown id throws "component not found" before its kind is
// checked. An id outside allowedIds throws the given message and nothing changes. The reference
// returned points into the list, so the caller's field assignment lands there.
CollectorComponent& supportedComponent(ComponentList& list, const std::string& id,
                                       std::initializer_list<const char*> allowedIds,
                                       const char* notSupported) {
    CollectorComponent& component = list[findComponent(list, id)];
    if (std::none_of(allowedIds.begin(), allowedIds.end(),
                     [&](const char* allowed) { return component.id == allowed; })) {
        throw std::runtime_error(notSupported);
    }
    return component;
}

}  // namespace

// Order counts: indices from findComponent point into this list, and pipeline lists and
// activeIdList show ids in this order. Only the two zr receivers and the two file exporters start
// active; unset fields keep their member defaults.
ComponentList defaultCollectorComponents() {
    ComponentList list(8);
    list[0] = {.id = "zrtraces", .trait = TracesReceiver, .active = true};
    list[1] = {.id = "zrlogs", .trait = LogsReceiver, .active = true};
    list[2] = {.id = "otlpjsonfile/logs", .trait = LogsReceiver, .include = "./*.log"};
    list[3] = {.id = "otlpjsonfile/traces", .trait = TracesReceiver, .include = "./*.trace"};
    list[4] = {.id = "file/logs",
               .trait = LogsExporter,
               .active = true,
               .exportPath = defaultLogsExportPath().string()};
    list[5] = {.id = "file/traces",
               .trait = TracesExporter,
               .active = true,
               .exportPath = defaultTracesExportPath().string()};
    list[6] = {
        .id = "otlp/logs", .trait = LogsExporter, .insecure = true, .endpoint = "localhost:3100"};
    list[7] = {.id = "otlp/traces",
               .trait = TracesExporter,
               .insecure = true,
               .endpoint = "localhost:4317"};
    return list;
}

ComponentList& collectorComponents() {
    // A throwing initialiser leaves the list unbuilt; the next call retries.
    static ComponentList instance = loadCollectorComponents(collectorConfigPath());
    return instance;
}

// Gives the index of the first component with this id, so with duplicates the later ones are never
// found. An unknown id throws runtime_error, so callers can index the list without a check.
std::size_t findComponent(const ComponentList& list, const std::string& id) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const CollectorComponent& c) { return c.id == id; });
    if (it == list.end()) {
        throw std::runtime_error("component not found");
    }
    return static_cast<std::size_t>(it - list.begin());
}

void setComponentActive(ComponentList& list, const std::string& id, bool active) {
    list[findComponent(list, id)].active = active;
}

void setComponentEndpoint(ComponentList& list, const std::string& id, const std::string& endpoint) {
    supportedComponent(list, id, {"otlp/logs", "otlp/traces"},
                       "endpoint not supported for this component")
        .endpoint = endpoint;
}

void setComponentInclude(ComponentList& list, const std::string& id, const std::string& include) {
    supportedComponent(list, id, {"otlpjsonfile/logs", "otlpjsonfile/traces"},
                       "include path not supported for this component")
        .include = include;
}

void setComponentPath(ComponentList& list, const std::string& id, const std::string& path) {
    supportedComponent(list, id, {"file/logs", "file/traces"},
                       "export path not supported for this component")
        .exportPath = path;
}

// The forms without a list act on the shared instance, so their first call can load the file and
// throw its errors.
std::size_t findComponent(const std::string& id) {
    return findComponent(collectorComponents(), id);
}

void setComponentActive(const std::string& id, bool active) {
    setComponentActive(collectorComponents(), id, active);
}

void setComponentEndpoint(const std::string& id, const std::string& endpoint) {
    setComponentEndpoint(collectorComponents(), id, endpoint);
}

void setComponentInclude(const std::string& id, const std::string& include) {
    setComponentInclude(collectorComponents(), id, include);
}

void setComponentPath(const std::string& id, const std::string& path) {
    setComponentPath(collectorComponents(), id, path);
}

// Example: with zrlogs and otlpjsonfile/logs active and trait LogsReceiver, the text is "[zrlogs,
// otlpjsonfile/logs]"; with no match it is "[]". The separator is empty only before the first id.
std::string activeIdList(const ComponentList& list, ComponentTrait trait) {
    std::string text = "[";
    const char* separator = "";
    for (const CollectorComponent& component : list) {
        if (component.active && component.trait == trait) {
            text += separator + component.id;
            separator = ", ";
        }
    }
    return text + "]";
}

std::string activeIdList(ComponentTrait trait) {
    return activeIdList(collectorComponents(), trait);
}

std::string buildCollectorYaml() {
    return buildCollectorYaml(collectorComponents());
}

// Writes the shared list, loading it first if no earlier call has.
void saveCollectorConfig() {
    writeCollectorConfig(collectorComponents(), collectorConfigPath());
}

}  // namespace Telemetry
