/*
 * Builds the telemetry file paths from environment variables, treating an unset variable and an
 * empty one alike. The config and export paths have their parent folder created before they are
 * returned, so callers can open the file at once.
 */
#include "telemetry/paths.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Telemetry {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// An unset ZRBDATA gives an empty path and creates no folder.
fs::path configFilePath(const char* fileName) {
    const auto dataDir = environmentValue("ZRBDATA");
    if (!dataDir) {
        return {};
    }
    fs::path file = fs::path(*dataDir) / "config" / fileName;
    createParentDirectories(file);
    return file;
}

fs::path exportFilePath(const char* fileName) {
    fs::path file = defaultExportDirectory() / "zrtelemetry" / fileName;
    createParentDirectories(file);
    return file;
}

}  // namespace

void createParentDirectories(const fs::path& file) {
    // Both separators count, so a path formed on Windows or typed with
    // backslashes names the same folder.
    std::string text = file.string();
    // The path is cut at its last separator of either kind. "a/b\\c/conf.json" gives the folder
    // "a/b\\c", and "conf.json" creates nothing.
    const auto last = text.find_last_of("/\\");
    if (last == std::string::npos) {
        return;
    }
    text.erase(last);
    // Runs of trailing separators are trimmed, so "/data//conf" gives "/data", and "/conf" leaves
    // an empty string.
    while (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
        text.pop_back();
    }
    if (text.empty()) {
        return;  // the file lies in the root folder
    }
    const fs::path folder(text);
    std::error_code error;
    // The error_code form reports no error when the folder already exists, so calling this again
    // is harmless.
    fs::create_directories(folder, error);
    if (error) {
        throw fs::filesystem_error("create_directories", folder, error);
    }
}

fs::path moduleConfigPath() {
    return configFilePath("ZRTelemetryConf.json");
}

fs::path collectorConfigPath() {
    return configFilePath("ZROTelColConf.yaml");
}

fs::path collectorExecutablePath() {
    const auto installDir = environmentValue("ZRB");
    if (!installDir) {
        throw std::runtime_error("no ZRB environment variable set");
    }
    return fs::path(*installDir) / "Applications" / "zrotelcol";
}

fs::path defaultExportDirectory() {
    const auto tmp = environmentValue("TMP");
    return tmp ? fs::path(*tmp) : fs::path();
}

fs::path defaultLogsExportPath() {
    return exportFilePath("logs_exports.log");
}

fs::path defaultTracesExportPath() {
    return exportFilePath("traces_exports.trace");
}

}  // namespace Telemetry
