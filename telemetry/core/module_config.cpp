/*
 * Reads and writes the module logging configuration as JSON. loadModuleConfig parses a file
 * through readSettings, and toJson turns a configuration back into JSON through writeSettings.
 * Both use one key table for the top-level globals and another for the entries under
 * "module_config". moduleConfig() holds one lazily loaded process-wide instance, which
 * saveModuleConfig writes back. Level names pass through levelToString and levelFromString, so an
 * unknown value is written as "FATAL" and an unknown name is read as FATAL.
 */
#include "telemetry/module_config.h"

#include <stdexcept>

#include "telemetry/atomic_file.h"
#include "telemetry/file_text.h"
#include "telemetry/keywords.h"
#include "telemetry/paths.h"

namespace Telemetry {
namespace {

using nlohmann::json;

const char* onOffName(OnOff value) {
    return value == On ? "On" : "Off";
}

// Only the exact string "On" switches on; "on", true or 1 do not.
OnOff onOffFromJson(const json& value) {
    return value == "On" ? On : Off;
}

// A non-string value fails with the library's type error 302.
LogLevel levelFromJson(const json& value) {
    return levelFromString(value.get<std::string>());
}

// The keys of the three settings: of the globals at the top level, of a
// module inside its entry.
struct SettingsKeys {
    const char* tracing;
    const char* logging;
    const char* loglevel;
};
// Reading and writing share these tables, so renaming a key here changes both the format that is
// read and the format that is written.
constexpr SettingsKeys kGlobalKeys{"global_tracing", "global_logging", "global_loglevel"};
constexpr SettingsKeys kModuleKeys{"tracing", "logging", "loglevel"};

// Takes the settings present in `object`; absent keys leave theirs unchanged.
void readSettings(const json& object, const SettingsKeys& keys, OnOff& tracing, OnOff& logging,
                  LogLevel& level) {
    // Each key is looked up on its own. A file that holds only global_loglevel leaves the caller's
    // tracing and logging values as they were.
    if (const auto it = object.find(keys.tracing); it != object.end()) {
        tracing = onOffFromJson(*it);
    }
    if (const auto it = object.find(keys.logging); it != object.end()) {
        logging = onOffFromJson(*it);
    }
    if (const auto it = object.find(keys.loglevel); it != object.end()) {
        level = levelFromJson(*it);
    }
}

void writeSettings(json& object, const SettingsKeys& keys, OnOff tracing, OnOff logging,
                   LogLevel level) {
    // All three keys are always written, even when a value equals the default.
    object[keys.tracing] = onOffName(tracing);
    object[keys.logging] = onOffName(logging);
    object[keys.loglevel] = levelToString(level);
}

// find is used instead of operator[], so a setter on an unknown name throws rather than quietly
// creating a default entry.
ModuleSettings& existingEntry(ModuleConfig& config, const std::string& name) {
    const auto entry = config.modules.find(name);
    if (entry == config.modules.end()) {
        throw std::out_of_range("invalid map<K, T> key");
    }
    return entry->second;
}

ModuleSettings settingsFromJson(const json& value) {
    ModuleSettings settings;
    // A module entry that is not an object, such as a string or null, still creates the module,
    // with default settings, instead of failing the load.
    if (value.is_object()) {
        readSettings(value, kModuleKeys, settings.tracing, settings.logging, settings.loglevel);
    }
    return settings;
}

}  // namespace

void ModuleConfig::addModule(const std::string& name) {
    modules.try_emplace(name);
}

void ModuleConfig::removeModule(const std::string& name) {
    modules.erase(name);
}

void ModuleConfig::setModuleTracing(const std::string& name, OnOff value) {
    existingEntry(*this, name).tracing = value;
}

void ModuleConfig::setModuleLogging(const std::string& name, OnOff value) {
    existingEntry(*this, name).logging = value;
}

void ModuleConfig::setModuleLogLevel(const std::string& name, LogLevel level) {
    existingEntry(*this, name).loglevel = level;
}

ModuleConfig loadModuleConfig(const std::filesystem::path& file) {
    ModuleConfig config;
    std::error_code error;
    // exists with an error_code does not throw, so a path that cannot be checked counts as missing
    // and gives the defaults.
    if (file.empty() || !std::filesystem::exists(file, error)) {
        return config;
    }
    const json root = json::parse(readFileText(file));
    // A valid document that is not an object, such as [] or 3, gives the defaults without any
    // error.
    if (!root.is_object()) {
        return config;
    }
    readSettings(root, kGlobalKeys, config.globalTracing, config.globalLogging,
                 config.globalLogLevel);
    if (const auto it = root.find("module_config"); it != root.end()) {
        // A non-object fails with the library's type error 302.
        for (const auto& [name, value] : it->get<json::object_t>()) {
            config.modules[name] = settingsFromJson(value);
        }
    }
    return config;
}

json toJson(const ModuleConfig& config) {
    json root = json::object();
    writeSettings(root, kGlobalKeys, config.globalTracing, config.globalLogging,
                  config.globalLogLevel);
    json modules = json::object();
    for (const auto& [name, settings] : config.modules) {
        // modules[name] creates the key, and the assignment returns a reference to the new object,
        // which writeSettings then fills in place.
        json& entry = modules[name] = json::object();
        writeSettings(entry, kModuleKeys, settings.tracing, settings.logging, settings.loglevel);
    }
    // module_config is always written, as {} when there are no modules.
    root["module_config"] = std::move(modules);
    return root;
}

void writeModuleConfig(const ModuleConfig& config, const std::filesystem::path& file) {
    if (file.empty()) {
        return;
    }
    // Serialise first: a name that is not UTF-8 fails here (type error 316)
    // before the file is touched.
    writeFileAtomically(file, toJson(config).dump(4));
}

ModuleConfig& moduleConfig() {
    // A throwing initialiser leaves the instance unbuilt; the next call retries.
    static ModuleConfig instance = loadModuleConfig(moduleConfigPath());
    return instance;
}

void saveModuleConfig() {
    // The path is computed anew on each call. An unset ZRBDATA gives an empty path, and
    // writeModuleConfig then returns without writing.
    writeModuleConfig(moduleConfig(), moduleConfigPath());
}

std::vector<std::string> knownModules() {
    static const std::vector<std::string> names{
        "ModAlder", "ZRCDriver", "ModCedar",  "ZRGenApi", "ModDogwood", "ModElm",
        "ModFir",   "ModGinkgo", "ModHazel",  "ModIlex",  "ModJuniper", "ModKauri",
        "ModLarch", "ModMaple",  "ModNutmeg", "ModOlive"};
    return names;
}

// The parameter is an int, so any stored 32-bit value can be named. FATAL and every value outside
// 0..3 reach the default, so 7 and -1 both give "FATAL".
std::string levelToString(int level) {
    switch (level) {
        case DEBUG:
            return "DEBUG";
        case INFO:
            return "INFO";
        case WARN:
            return "WARN";
        case ERROR:
            return "ERROR";
        default:
            return "FATAL";
    }
}

LogLevel levelFromString(const std::string& text) {
    const std::string upper = toUpperAscii(text);
    // The loop stops before FATAL, so "fatal" and any unmatched text end at the last return. For
    // example, "warn" upper-cases to "WARN" and gives 2.
    for (int level = DEBUG; level < FATAL; ++level) {
        if (upper == levelToString(level)) {
            return static_cast<LogLevel>(level);
        }
    }
    return FATAL;
}

}  // namespace Telemetry
