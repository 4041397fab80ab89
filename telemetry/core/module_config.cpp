#include "telemetry/module_config.h"

#include <stdexcept>

#include "telemetry/atomic_file.h"
#include "telemetry/file_text.h"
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

ModuleSettings& existingEntry(ModuleConfig& config, const std::string& name) {
    const auto entry = config.modules.find(name);
    if (entry == config.modules.end()) {
        throw std::out_of_range("invalid map<K, T> key");
    }
    return entry->second;
}

ModuleSettings settingsFromJson(const json& value) {
    ModuleSettings settings;
    if (!value.is_object()) {
        return settings;
    }
    if (const auto it = value.find("tracing"); it != value.end()) {
        settings.tracing = onOffFromJson(*it);
    }
    if (const auto it = value.find("logging"); it != value.end()) {
        settings.logging = onOffFromJson(*it);
    }
    if (const auto it = value.find("loglevel"); it != value.end()) {
        settings.loglevel = levelFromJson(*it);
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
    if (file.empty() || !std::filesystem::exists(file, error)) {
        return config;
    }
    const json root = json::parse(readFileText(file));
    if (!root.is_object()) {
        return config;
    }
    if (const auto it = root.find("global_tracing"); it != root.end()) {
        config.globalTracing = onOffFromJson(*it);
    }
    if (const auto it = root.find("global_logging"); it != root.end()) {
        config.globalLogging = onOffFromJson(*it);
    }
    if (const auto it = root.find("global_loglevel"); it != root.end()) {
        config.globalLogLevel = levelFromJson(*it);
    }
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
    root["global_tracing"] = onOffName(config.globalTracing);
    root["global_logging"] = onOffName(config.globalLogging);
    root["global_loglevel"] = levelToString(config.globalLogLevel);
    json modules = json::object();
    for (const auto& [name, settings] : config.modules) {
        modules[name] = {{"tracing", onOffName(settings.tracing)},
                         {"logging", onOffName(settings.logging)},
                         {"loglevel", levelToString(settings.loglevel)}};
    }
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
    writeModuleConfig(moduleConfig(), moduleConfigPath());
}

std::vector<std::string> knownModules() {
    static const std::vector<std::string> names{
        "ModAlder", "ZRCDriver", "ModCedar",  "ZRGenApi", "ModDogwood", "ModElm",
        "ModFir",   "ModGinkgo", "ModHazel",  "ModIlex",  "ModJuniper", "ModKauri",
        "ModLarch", "ModMaple",  "ModNutmeg", "ModOlive"};
    return names;
}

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
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (int level = DEBUG; level < FATAL; ++level) {
        if (upper == levelToString(level)) {
            return static_cast<LogLevel>(level);
        }
    }
    return FATAL;
}

}  // namespace Telemetry
