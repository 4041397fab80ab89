/*
 * Tests the loading, writing and editing of the module configuration kept in JSON. Loading is
 * lenient about unknown keys and odd values but passes on the JSON library's parse and type
 * errors. Writing gives sorted keys with four-space indent and maps unknown enum values to
 * defaults. Failed writes leave the old file in place. `loadText` feeds text through a real file
 * in a scratch folder, and `makeConfig` builds expected values. The last test pins the level names
 * both ways.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "telemetry/module_config.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// The scratch folder is removed when this returns, which is safe because `loadModuleConfig` has
// already read the file by then.
ModuleConfig loadText(const std::string& json) {
    ScratchFolder scratch;
    writeFile(scratch.path() / "conf.json", json);
    return loadModuleConfig(scratch.path() / "conf.json");
}

ModuleConfig makeConfig(OnOff tracing, OnOff logging, LogLevel level,
                        std::map<std::string, ModuleSettings> modules = {}) {
    ModuleConfig config;
    config.globalTracing = tracing;
    config.globalLogging = logging;
    config.globalLogLevel = level;
    config.modules = std::move(modules);
    return config;
}

// Matches the written file exactly: keys sorted, four-space indent and no trailing newline.
constexpr const char* defaultsText = R"({
    "global_logging": "Off",
    "global_loglevel": "FATAL",
    "global_tracing": "Off",
    "module_config": {}
})";

}  // namespace

TEST(ModuleConfigLoad, MissingFileOrPathGivesDefaults) {
    ScratchFolder scratch;
    // An empty path and a missing file both give defaults rather than throwing.
    EXPECT_EQ(loadModuleConfig({}), ModuleConfig{});
    EXPECT_EQ(loadModuleConfig(scratch.path() / "absent.json"), ModuleConfig{});
    // Loading must not create the file or anything else in the folder.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// Wrong values are ignored case by case. `"on"`, `true` and `"ON"` leave a switch Off, and an
// unknown level such as `"verbose"` stays FATAL. A module whose value is not an object (`"a": 5`)
// still gets an entry with default settings.
TEST(ModuleConfigLoad, IsLenient) {
    const ModuleSettings defaults{};
    const struct {
        const char* json;
        ModuleConfig expected;
    } cases[] = {
        {"[1, 2]", ModuleConfig{}},
        {R"("text")", ModuleConfig{}},
        {R"({"other": 1})", ModuleConfig{}},
        {R"({"global_tracing": "On", "global_logging": "On", "global_loglevel": "debug"})",
         makeConfig(On, On, DEBUG)},
        // Only the exact string "On" switches on; levels are upper-cased first.
        {R"({"global_tracing": "on", "global_logging": true, "global_loglevel": "warn"})",
         makeConfig(Off, Off, WARN)},
        {R"({"global_logging": "ON", "global_loglevel": "verbose"})", makeConfig(Off, Off, FATAL)},
        {R"({"module_config": {"b": {"logging": "On"}, "a": 5, "c": {"loglevel": "Error",
            "tracing": "On", "extra": 1}}})",
         makeConfig(Off, Off, FATAL,
                    {{"a", defaults}, {"b", {Off, On, FATAL}}, {"c", {On, Off, ERROR}}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loadText(c.json), c.expected) << c.json;
    }
}

// Leniency is per field. A numeric or null level, or a `module_config` that is not an object,
// throws the library's `type_error`, unlike a non-string switch.
TEST(ModuleConfigLoad, ReportsTheLibrarysErrors) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"", "[json.exception.parse_error.101]"},
        {R"({"global_loglevel": "INFO",})", "[json.exception.parse_error.101]"},
        {R"({"global_loglevel": 3})", "type must be string, but is number"},
        {R"({"module_config": {"m": {"loglevel": null}}})", "type must be string, but is null"},
        {R"({"module_config": []})", "type must be object, but is array"},
        {R"({"module_config": "x"})", "type must be object, but is string"},
    };
    for (const auto& c : cases) {
        try {
            loadText(c.json);
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const nlohmann::json::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.json << " gave " << error.what();
        }
    }
}

TEST(ModuleConfigWrite, DefaultsAreWrittenExactly) {
    ScratchFolder scratch;
    writeModuleConfig(ModuleConfig{}, scratch.path() / "conf.json");
    EXPECT_EQ(readFile(scratch.path() / "conf.json"), defaultsText);
}

// Byte order sorts `"Zeta"` before `"alpha"`. A cast logging value of 0 is written as Off, and
// levels 9 and -1 are written as FATAL.
TEST(ModuleConfigWrite, SortsKeysAndMapsUnknownValues) {
    ModuleConfig config = makeConfig(On, static_cast<OnOff>(0), static_cast<LogLevel>(9));
    config.addModule("zeta");
    config.addModule("Zeta");
    config.addModule("alpha");
    config.setModuleLogLevel("alpha", static_cast<LogLevel>(-1));
    config.setModuleTracing("zeta", On);
    EXPECT_EQ(toJson(config).dump(4), R"({
    "global_logging": "Off",
    "global_loglevel": "FATAL",
    "global_tracing": "On",
    "module_config": {
        "Zeta": {
            "logging": "Off",
            "loglevel": "FATAL",
            "tracing": "Off"
        },
        "alpha": {
            "logging": "Off",
            "loglevel": "FATAL",
            "tracing": "Off"
        },
        "zeta": {
            "logging": "Off",
            "loglevel": "FATAL",
            "tracing": "On"
        }
    }
})");
}

TEST(ModuleConfigWrite, RoundTrips) {
    ScratchFolder scratch;
    const ModuleConfig config = makeConfig(
        On, Off, INFO, {{"ModAlder", {On, On, DEBUG}}, {"l\xc3\xa4rch", {Off, On, WARN}}});
    writeModuleConfig(config, scratch.path() / "conf.json");
    EXPECT_EQ(loadModuleConfig(scratch.path() / "conf.json"), config);
}

// The bad name only fails when the JSON is serialised, so the file must still hold its earlier
// text. The folder listing shows that nothing else is left behind.
TEST(ModuleConfigWrite, InvalidUtf8FailsAndKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "conf.json";
    writeFile(file, defaultsText);
    ModuleConfig config;
    config.addModule("Mod\xe9le");  // Latin-1, not UTF-8
    try {
        writeModuleConfig(config, file);
        FAIL() << "expected a type error";
    } catch (const nlohmann::json::type_error& error) {
        EXPECT_EQ(error.id, 316);
        EXPECT_NE(std::string(error.what()).find("invalid UTF-8 byte at index "),
                  std::string::npos);
    }
    EXPECT_EQ(readFile(file), defaultsText);
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"conf.json"});
}

TEST(ModuleConfigWrite, EmptyPathWritesNothing) {
    EXPECT_NO_THROW(writeModuleConfig(ModuleConfig{}, {}));
}

// Module names are case-sensitive, so `"LIBFOO"` is a second entry. Adding an existing name keeps
// its settings.
TEST(ModuleConfigEntries, AddRemoveAndSet) {
    ModuleConfig config;
    config.addModule("libFoo");
    config.setModuleLogging("libFoo", On);
    config.addModule("libFoo");  // present: unchanged
    config.addModule("LIBFOO");
    EXPECT_EQ(config.modules.at("libFoo"), (ModuleSettings{Off, On, FATAL}));
    EXPECT_EQ(config.modules.size(), 2u);

    config.removeModule("absent");
    config.removeModule("LIBFOO");
    EXPECT_EQ(config.modules.size(), 1u);

    const ModuleConfig before = config;
    // Unary plus turns each captureless lambda into a plain function pointer, so the list has one
    // element type. Each setter on an unknown name must throw and leave the config unchanged.
    for (auto set : {+[](ModuleConfig& c) { c.setModuleLogging("absent", On); },
                     +[](ModuleConfig& c) { c.setModuleTracing("absent", On); },
                     +[](ModuleConfig& c) { c.setModuleLogLevel("absent", INFO); }}) {
        try {
            set(config);
            ADD_FAILURE() << "expected out_of_range";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid map<K, T> key");
        }
    }
    EXPECT_EQ(config, before);
}

TEST(LogLevels, NamesAndNumbers) {
    const struct {
        const char* text;
        LogLevel level;
    } fromText[] = {{"DEBUG", DEBUG}, {"info", INFO}, {"Warn", WARN},   {"eRRoR", ERROR},
                    {"FATAL", FATAL}, {"", FATAL},    {"TRACE", FATAL}, {"DEBUG ", FATAL}};
    for (const auto& c : fromText) {
        EXPECT_EQ(levelFromString(c.text), c.level) << c.text;
    }
    const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    for (int level = 0; level <= 4; ++level) {
        EXPECT_EQ(levelToString(level), names[level]);
    }
    // Numbers outside 0 to 4 are also named FATAL.
    EXPECT_EQ(levelToString(-1), "FATAL");
    EXPECT_EQ(levelToString(5), "FATAL");
}
