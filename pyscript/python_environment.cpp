/*
 * Asks the `python` on the search path for its prefixes, executable and version, and turns the
 * printed text into a PythonEnvironment. discoverPythonEnvironment runs pythonQueryCommand and
 * passes its output to parsePythonEnvironment. The parser drops the CR of each CR LF pair, reads
 * three whole lines, then reads three whitespace-separated numbers. It rejects any version other
 * than 3.8 or a later 3.x.
 */
#include "python_environment.h"

#include <sstream>
#include <stdexcept>

#include "platform/command_output.h"
#include "zrbBase/exception.h"

namespace Zrb::PyScript {

const char* const pythonQueryCommand =
    "python -c \"import sys; print(sys.prefix); print(sys.base_prefix); "
    "print(sys.executable); print(sys.version_info.major, sys.version_info.minor, "
    "sys.version_info.micro)\"";

PythonEnvironment parsePythonEnvironment(std::string_view output) {
    // The output is read as text: a line may end in CR LF.
    std::string text;
    text.reserve(output.size());
    for (size_t i = 0; i < output.size(); ++i) {
        // Only a CR directly followed by LF is dropped; a lone CR stays in the text.
        if (!(output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n')) {
            text.push_back(output[i]);
        }
    }
    std::istringstream lines(text);
    PythonEnvironment environment;
    // The paths are read as whole lines, so spaces inside them survive, as in "/opt/py base". The
    // numbers may follow on one line or on several.
    if (!std::getline(lines, environment.prefix) || !std::getline(lines, environment.basePrefix) ||
        !std::getline(lines, environment.executable) || !(lines >> environment.version.major) ||
        !(lines >> environment.version.minor) || !(lines >> environment.version.micro)) {
        throw std::runtime_error("error parsing python environment");
    }
    if (environment.version.major != 3 || environment.version.minor < 8) {
        throw zrbBase::runtime_error("unsupported python version");
    }
    return environment;
}

PythonEnvironment discoverPythonEnvironment() {
    const std::optional<std::string> output = readCommandOutput(pythonQueryCommand);
    if (!output) {
        throw zrbBase::runtime_error("python3 popen failed!");
    }
    return parsePythonEnvironment(*output);
}

}  // namespace Zrb::PyScript
