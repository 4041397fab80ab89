#pragma once

#include <filesystem>

namespace Telemetry {

// Paths of the telemetry files, formed from the kit's environment variables
// ZRBDATA (data directory), ZRB (installation directory) and TMP. Variables
// are read anew on every call; an empty value counts as not set.

// <ZRBDATA>/config/ZRTelemetryConf.json; empty when ZRBDATA is not set.
// Creates the "config" folder; throws std::filesystem::filesystem_error
// ("create_directories") when that fails.
std::filesystem::path moduleConfigPath();

// <ZRBDATA>/config/ZROTelColConf.yaml; same rules as moduleConfigPath().
std::filesystem::path collectorConfigPath();

// <ZRB>/Applications/zrotelcol. Throws std::runtime_error
// "no ZRB environment variable set" when ZRB is not set. Checks nothing.
std::filesystem::path collectorExecutablePath();

// The value of TMP, or an empty path when it is not set.
std::filesystem::path defaultExportDirectory();

// <TMP>/zrtelemetry/logs_exports.log and .../traces_exports.trace; creates the
// "zrtelemetry" folder (relative to the working directory without TMP).
std::filesystem::path defaultLogsExportPath();
std::filesystem::path defaultTracesExportPath();

// Creates the folder that holds `file` (up to its last '/' or '\\') with all
// missing ancestors; throws filesystem_error "create_directories" on failure.
void createParentDirectories(const std::filesystem::path& file);

}  // namespace Telemetry
