#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Telemetry {

// The arguments joined with single spaces, nothing quoted or escaped.
std::string joinCommandLine(const std::vector<std::string>& arguments);

// Splits a command line the way the Windows runtime does: blanks separate,
// double quotes group and are dropped, backslashes escape only a double quote
// that follows them, and "" inside quotes is a literal quote. The program name
// (first token) knows no escapes, as in process creation.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace Telemetry
