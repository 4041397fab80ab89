#pragma once

#include <string>
#include <vector>

namespace Contracts::Collector {

struct Pipeline {
    std::string name;
    std::vector<std::string> receivers;
    std::vector<std::string> exporters;
};

// Reads the collector configuration and checks that every pipeline under
// "service"/"pipelines" names only components defined under "receivers" and
// "exporters". Throws std::runtime_error with a message for the user.
std::vector<Pipeline> loadPipelines(const std::string& path);
std::vector<Pipeline> parsePipelines(const std::string& yamlText);

}  // namespace Contracts::Collector
