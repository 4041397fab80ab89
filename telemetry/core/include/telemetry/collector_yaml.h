#pragma once

#include <yaml-cpp/yaml.h>

#include "telemetry/collector_config.h"

namespace Telemetry {

// Marks active the components that the document's pipeline for `trait`
// lists (service/pipelines/logs|traces/exporters|receivers). A missing key
// fails with std::out_of_range "invalid map<K, T> key", an unknown id with
// "component not found", a trait outside 1..4 with
// "unknown trait for applying active components".
void applyActiveComponents(ComponentList& list, const YAML::Node& document, ComponentTrait trait);

}  // namespace Telemetry
