#pragma once

#include <string_view>

namespace Telemetry {

// The help text of signetactl: begins with an empty line, ends with a newline.
std::string_view usageText();

}  // namespace Telemetry
