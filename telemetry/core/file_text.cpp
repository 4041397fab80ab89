/*
 * Reads a whole file as raw bytes into a string and reports any failure as a runtime_error naming
 * the file and the reason.
 */
#include "telemetry/file_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Telemetry {
namespace {

[[noreturn]] void failRead(const std::filesystem::path& file, const char* reason) {
    throw std::runtime_error("cannot read file \"" + file.string() + "\": " + reason);
}

}  // namespace

std::string readFileText(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        failRead(file, std::strerror(EISDIR));
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        failRead(file, std::strerror(errno));
    }
    std::ostringstream text;
    text << stream.rdbuf();
    // Only bad() counts as failure: copying an empty file sets failbit on text, and the result is
    // then an empty string.
    if (stream.bad() || text.bad()) {
        failRead(file, "read error");
    }
    return std::move(text).str();
}

}  // namespace Telemetry
