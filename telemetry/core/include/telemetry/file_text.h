#pragma once

#include <filesystem>
#include <string>

namespace Telemetry {

// The whole content of `file`, bytes unchanged. Throws std::runtime_error
// naming the file when it cannot be read (a folder in its place included).
std::string readFileText(const std::filesystem::path& file);

}  // namespace Telemetry
