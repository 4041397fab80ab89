// Runs a command line through the system shell and collects what it writes
// to its standard output.
#pragma once

#include <optional>
#include <string>

namespace Zrb::PyScript {

// Nothing when the pipe to the command cannot be opened. Whatever the
// command writes is read to its end, in pieces of at most 127 bytes.
std::optional<std::string> readCommandOutput(const std::string& commandLine);

}  // namespace Zrb::PyScript
