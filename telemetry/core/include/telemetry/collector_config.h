#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Telemetry {

// What a collector component is; values outside 1..4 are invalid.
enum ComponentTrait : std::int32_t {
    LogsReceiver = 1,
    LogsExporter = 2,
    TracesReceiver = 3,
    TracesExporter = 4,
};

struct CollectorComponent {
    std::string id{};
    ComponentTrait trait = LogsReceiver;
    bool active = false;
    bool insecure = false;  // written as tls: {insecure: true}
    std::optional<std::string> exportPath{};
    std::optional<std::string> include{};
    std::optional<std::string> endpoint{};

    bool operator==(const CollectorComponent&) const = default;
};

// The eight known components, always in the same order.
using ComponentList = std::vector<CollectorComponent>;

// The process-wide list; the first call builds it from the defaults and
// collectorConfigPath(). A failed build leaves nothing behind: the next call
// tries again.
ComponentList& collectorComponents();

// The eight defaults (creates the default export folder under TMP).
ComponentList defaultCollectorComponents();

// Builds a list from the defaults and `file` (missing file or empty path:
// the defaults). Used by collectorComponents().
ComponentList loadCollectorComponents(const std::filesystem::path& file);

// Index of the component with exactly this id; std::runtime_error
// "component not found" otherwise.
std::size_t findComponent(const ComponentList& list, const std::string& id);
void setComponentActive(ComponentList& list, const std::string& id, bool active);
// The setters check the id against the components that carry the trait and
// fail with "... not supported for this component" otherwise.
void setComponentEndpoint(ComponentList& list, const std::string& id, const std::string& endpoint);
void setComponentInclude(ComponentList& list, const std::string& id, const std::string& include);
void setComponentPath(ComponentList& list, const std::string& id, const std::string& path);

// The same on the process-wide list.
std::size_t findComponent(const std::string& id);
void setComponentActive(const std::string& id, bool active);
void setComponentEndpoint(const std::string& id, const std::string& endpoint);
void setComponentInclude(const std::string& id, const std::string& include);
void setComponentPath(const std::string& id, const std::string& path);

// "[id1, id2]" of the active components with this trait, in list order.
std::string activeIdList(const ComponentList& list, ComponentTrait trait);
std::string activeIdList(ComponentTrait trait);

// The collector's YAML document for a list / for the process-wide list.
std::string buildCollectorYaml(const ComponentList& list);
std::string buildCollectorYaml();

// Writes the YAML document to `file` (empty path: nothing).
void writeCollectorConfig(const ComponentList& list, const std::filesystem::path& file);
// Writes the process-wide list to collectorConfigPath(). Without ZRBDATA
// nothing is written; otherwise a write failure is an error naming the file.
void saveCollectorConfig();

}  // namespace Telemetry
