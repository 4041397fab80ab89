// Discovery of the Python installation the `python` on the search path runs.
#pragma once

#include <string>
#include <string_view>

#include "ZRPyExtension.h"

namespace Zrb::PyScript {

struct PythonEnvironment {
    PythonVersion version{};
    std::string executable;  // sys.executable
    std::string prefix;      // sys.prefix
    std::string basePrefix;  // sys.base_prefix
};

// The command whose output parsePythonEnvironment reads.
extern const char* const pythonQueryCommand;

// Reads the query's output: prefix, base prefix and executable, one a line,
// then major, minor and micro. Accepts Python 3.8 and later 3.x only.
PythonEnvironment parsePythonEnvironment(std::string_view output);

// Runs the query and parses its output (no caching).
PythonEnvironment discoverPythonEnvironment();

// The environment discovered on first use and kept for the process; a
// failed discovery is repeated on the next call (process_state.cpp).
PythonEnvironment pythonEnvironment();

}  // namespace Zrb::PyScript
