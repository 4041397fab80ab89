#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Telemetry {

// 32-bit values that may hold anything a caller stores; every writer maps
// unknown values to a fixed name ("Off", "FATAL").
enum OnOff : std::int32_t { On = 1, Off = 2 };

enum LogLevel : std::int32_t { DEBUG = 0, INFO = 1, WARN = 2, ERROR = 3, FATAL = 4 };

struct ModuleSettings {
    OnOff tracing = Off;
    OnOff logging = Off;
    LogLevel loglevel = FATAL;

    bool operator==(const ModuleSettings&) const = default;
};

// The whole module logging configuration ("ZRTelemetryConf.json"). The three
// global values apply to every module without an entry in `modules`.
struct ModuleConfig {
    OnOff globalTracing = Off;
    OnOff globalLogging = Off;
    LogLevel globalLogLevel = FATAL;
    std::map<std::string, ModuleSettings> modules;  // byte order of the names

    // Inserts a default entry (Off, Off, FATAL) unless the name is present.
    void addModule(const std::string& name);
    // Erases the entry; a missing name is not an error.
    void removeModule(const std::string& name);
    // The entry must exist, else std::out_of_range "invalid map<K, T> key".
    void setModuleTracing(const std::string& name, OnOff value);
    void setModuleLogging(const std::string& name, OnOff value);
    void setModuleLogLevel(const std::string& name, LogLevel level);

    bool operator==(const ModuleConfig&) const = default;
};

// The process-wide configuration; the first call loads it from
// moduleConfigPath(). A failed load leaves nothing behind: the next call
// tries again. Parse and type errors are nlohmann::json exceptions.
ModuleConfig& moduleConfig();

// Writes the process-wide configuration to moduleConfigPath(). Without
// ZRBDATA nothing is written; otherwise a file that cannot be written is an
// error naming the file and the old file stays as it was.
void saveModuleConfig();

// Loads a configuration from `file`; a missing file (or empty path) gives the
// defaults. Used by moduleConfig().
ModuleConfig loadModuleConfig(const std::filesystem::path& file);

// Writes `config` to `file` (indent 4, keys in byte order, no final newline).
// An empty path writes nothing.
void writeModuleConfig(const ModuleConfig& config, const std::filesystem::path& file);

nlohmann::json toJson(const ModuleConfig& config);

// The 16 module names the tools offer, always in the same order.
std::vector<std::string> knownModules();

// Level names: values outside 0..4 give "FATAL"; unknown names give FATAL.
std::string levelToString(int level);
LogLevel levelFromString(const std::string& text);

}  // namespace Telemetry
