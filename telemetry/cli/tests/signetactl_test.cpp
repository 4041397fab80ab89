// signetactl run as a user runs it: output, exit code and file bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "run_program.h"
#include "telemetry/collector_config.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;
using Telemetry::Test::ProgramResult;
using Telemetry::Test::runProgram;
using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

const fs::path program = fs::path(ZR_APP_DIR) / "signetactl";
// Read once, before any test runs. Help output is expected to be this text plus one line break.
const std::string usage = readFile(fs::path(ZR_TEST_DIR) / "data" / "usage.txt");

// For "invalid mode" the expected output is that message, a blank line, the usage text and one
// more line break.
std::string failureOutput(const std::string& message) {
    return message + "\n\n" + usage + "\n";
}

// Each test gets a fresh scratch folder in which neither data nor kit is created, so any file
// found there was written by the program.
class Signetactl : public ::testing::Test {
protected:
    TestSupport::ScratchFolder scratch;
    // Members are initialized in declaration order, after scratch, so scratch.path() is already
    // valid here; declaring scratch below them would use it before it exists.
    fs::path data = scratch.path() / "data";
    fs::path jsonFile = data / "config" / "ZRTelemetryConf.json";
    fs::path yamlFile = data / "config" / "ZROTelColConf.yaml";
    // Being a member, the environment can be changed by a test before it runs the program, as the
    // last test does.
    std::map<std::string, std::string> environment{{"ZRBDATA", data.string()},
                                                   {"TMP", (scratch.path() / "tmp").string()},
                                                   {"ZRB", (scratch.path() / "kit").string()}};

    ProgramResult run(const std::vector<std::string>& arguments) {
        // The scratch folder is the working directory, which also holds runProgram's .stdout and
        // .stderr until runProgram removes them.
        return runProgram(program, arguments, environment, scratch.path());
    }

    // Runs a command that must succeed quietly on stderr.
    std::string runOk(const std::vector<std::string>& arguments) {
        const ProgramResult result = run(arguments);
        // Standard output is shown on failure because the program prints its error messages there.
        EXPECT_EQ(result.exitCode, 0) << result.out;
        EXPECT_EQ(result.err, "");
        return result.out;
    }
};

// Builds a label with one leading space per argument; it is used only to name a failing case.
std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& a : arguments) {
        text += " " + a;
    }
    return text;
}

}  // namespace

TEST_F(Signetactl, HelpPrintsUsageAndWritesNothing) {
    // Help flags match with one or two dashes in any letter case, and the argument after the flag
    // is ignored.
    for (const char* flag : {"-h", "-H", "--h", "-help", "--HELP", "--Help"}) {
        const ProgramResult result = run({flag, "ignored"});
        EXPECT_EQ(result.exitCode, 0) << flag;
        EXPECT_EQ(result.out, usage + "\n") << flag;
    }
    // Help never creates the data folder.
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(Signetactl, ListsModulesAndComponentsWithoutWriting) {
    std::string modules;
    for (const char* name : {"ModAlder", "ZRCDriver", "ModCedar", "ZRGenApi", "ModDogwood",
                             "ModElm", "ModFir", "ModGinkgo", "ModHazel", "ModIlex", "ModJuniper",
                             "ModKauri", "ModLarch", "ModMaple", "ModNutmeg", "ModOlive"}) {
        modules += std::string(name) + "\n";
    }
    // Names come in this fixed order, one per line.
    EXPECT_EQ(runOk({"modules", "list"}), modules);
    // Mode and action match in any letter case, and trailing arguments are ignored.
    EXPECT_EQ(runOk({"MODULES", "List", "extra", "args"}), modules);
    EXPECT_EQ(runOk({"components", "LIST"}),
              "zrtraces\nzrlogs\notlpjsonfile/logs\notlpjsonfile/traces\n"
              "file/logs\nfile/traces\notlp/logs\notlp/traces\n");
    EXPECT_FALSE(fs::exists(jsonFile));
    EXPECT_FALSE(fs::exists(yamlFile));
}

TEST_F(Signetactl, EditsTheModuleConfiguration) {
    runOk({"modules", "libFoo", "add"});
    runOk({"modules", "libFoo", "LOGGING", "On"});
    runOk({"modules", "libFoo", "loglevel", "verbose"});  // unknown name: FATAL
    runOk({"modules", "Zlib", "add"});
    runOk({"modules", "Zlib", "tracing", "on"});
    runOk({"modules", "Zlib", "loglevel", "warn"});
    runOk({"modules", "gone", "add"});
    runOk({"modules", "gone", "remove"});
    // Removing a module that was never added still succeeds.
    runOk({"modules", "never", "remove"});
    runOk({"global", "tracing", "ON"});
    runOk({"Global", "loglevel", "Debug"});
    runOk({"global", "logging", "off"});
    // gone is absent after its removal. Keys are in byte order, so Zlib comes before libFoo.
    // Values are written as On, Off or an upper-case level whatever case was given, and settings
    // an added module never set read Off.
    const std::string expected = R"({
    "global_logging": "Off",
    "global_loglevel": "DEBUG",
    "global_tracing": "On",
    "module_config": {
        "Zlib": {
            "logging": "Off",
            "loglevel": "WARN",
            "tracing": "On"
        },
        "libFoo": {
            "logging": "On",
            "loglevel": "FATAL",
            "tracing": "Off"
        }
    }
})";
    EXPECT_EQ(readFile(jsonFile), expected);
    // config prints the file's text plus one line break.
    EXPECT_EQ(runOk({"modules", "config"}), expected + "\n");
    EXPECT_FALSE(fs::exists(yamlFile));
}

TEST_F(Signetactl, EditsTheCollectorConfiguration) {
    runOk({"components", "zrlogs", "OFF"});
    runOk({"components", "otlp/logs", "on"});
    // The argument after the include pattern is ignored.
    runOk({"components", "otlpjsonfile/logs", "include", "/in put/*.log", "ignored"});
    runOk({"components", "otlpjsonfile/logs", "On"});
    runOk({"components", "file/traces", "PATH", "./traces.trace"});

    // The file is the core's document of these edits, byte for byte (the
    // core's own tests pin the document); default export paths lie in TMP.
    const TestSupport::ScopedEnv tmp("TMP", environment.at("TMP"));
    // The core library rebuilds the expected YAML from the same edits while TMP holds the child's
    // value.
    Telemetry::ComponentList expected = Telemetry::defaultCollectorComponents();
    Telemetry::setComponentActive(expected, "zrlogs", false);
    Telemetry::setComponentActive(expected, "otlp/logs", true);
    Telemetry::setComponentInclude(expected, "otlpjsonfile/logs", "/in put/*.log");
    Telemetry::setComponentActive(expected, "otlpjsonfile/logs", true);
    Telemetry::setComponentPath(expected, "file/traces", "./traces.trace");
    const std::string yaml = Telemetry::buildCollectorYaml(expected);
    EXPECT_EQ(readFile(yamlFile), yaml);
    EXPECT_EQ(runOk({"components", "config"}), yaml + "\n");
    EXPECT_FALSE(fs::exists(jsonFile));
}

TEST_F(Signetactl, FailuresPrintMessageAndUsageAndKeepBothFiles) {
    // Both files exist before the failures, so any change to them would show.
    writeFile(jsonFile, R"({"module_config": {"libFoo": {}}})");
    writeFile(yamlFile,
              "service: {pipelines: {logs: {exporters: [], receivers: []}, "
              "traces: {exporters: [], receivers: []}}}\n");
    // Unknown module names give the map key message and unknown component names give component not
    // found, with case-sensitive matching, as LIBFOO and ZRLOGS show. In the first UTF-8 case,
    // /logs/ fills indexes 0 to 5, so the bad byte sits at 6. In the second, the four letters and
    // the three-byte mark fill 0 to 6, so the refused character starts at 7.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-x"}, "invalid mode"},
        {{"modulesx", "list"}, "invalid mode"},
        {{"modules"}, "missing argument for \"modules\""},
        {{"modules", "libFoo"}, "missing action for \"modules\""},
        {{"modules", "libFoo", "enable"}, "invalid module action"},
        {{"modules", "libFoo", "tracing"}, "missing argument for action \"tracing\""},
        {{"modules", "libFoo", "tracing", "yes"}, "invalid argument for action \"tracing\""},
        {{"modules", "libFoo", "logging"}, "missing argument for action \"logging\""},
        {{"modules", "libFoo", "logging", "1"}, "invalid argument for action \"logging\""},
        {{"modules", "libFoo", "loglevel"}, "missing argument for action \"loglevel\""},
        {{"modules", "libBar", "logging", "on"}, "invalid map<K, T> key"},
        {{"modules", "LIBFOO", "tracing", "on"}, "invalid map<K, T> key"},
        {{"modules", "libBar", "loglevel", "info"}, "invalid map<K, T> key"},
        {{"global"}, "missing argument for \"global\""},
        {{"global", "level", "info"}, "invalid global module action"},
        {{"global", "tracing"}, "missing argument for action \"tracing\""},
        {{"global", "logging", "of"}, "invalid argument for action \"logging\""},
        {{"global", "loglevel"}, "missing argument for action \"loglevel\""},
        {{"components"}, "missing argument for \"components\""},
        {{"components", "zrlogs"}, "missing action for \"components\""},
        {{"components", "zrlogs", "enable"}, "invalid component action"},
        {{"components", "otlpjsonfile/logs", "include"},
         "missing argument for components include folder"},
        {{"components", "file/logs", "path"}, "missing argument for components file path"},
        {{"components", "ZRLOGS", "on"}, "component not found"},
        {{"components", "file/logs", "include", "x"},
         "include path not supported for this component"},
        {{"components", "otlp/logs", "path", "x"}, "export path not supported for this component"},
        // YAML is Unicode: a Latin-1 path is refused, not written garbled.
        {{"components", "file/logs", "path", "/logs/\xE9t\xE9.log"},
         "cannot write the collector configuration: invalid UTF-8 byte at index 6: 0xE9"},
        // Found by fuzzing: quoted for the byte-order mark, U+FFFF came back as U+FFFD.
        {{"components", "file/logs", "path", "logs\xEF\xBB\xBF\xEF\xBF\xBF"},
         "cannot write the collector configuration: noncharacter U+FFFF at index 7"},
    };
    // Taken before the loop, so every failing run is checked against the same bytes.
    const std::string json = readFile(jsonFile);
    const std::string yaml = readFile(yamlFile);
    for (const auto& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 255) << joined(c.arguments);
        EXPECT_EQ(result.out, failureOutput(c.message)) << joined(c.arguments);
        // Errors go to standard output, and standard error stays empty.
        EXPECT_EQ(result.err, "");
    }
    // No failing command changed either file.
    EXPECT_EQ(readFile(jsonFile), json);
    EXPECT_EQ(readFile(yamlFile), yaml);
    // Exactly two entries show that no failing write left another file in the folder.
    EXPECT_EQ(folderEntries(data / "config"),
              (std::vector<std::string>{"ZROTelColConf.yaml", "ZRTelemetryConf.json"}));
}

TEST_F(Signetactl, BrokenFilesFailEveryCommandThatLoadsThem) {
    // Both files parse but have the wrong shape: the log level is a number, and the YAML holds
    // only an exporters key.
    writeFile(jsonFile, "{\"global_loglevel\": 1}");
    writeFile(yamlFile, "exporters: {}\n");
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"modules", "list"}, "[json.exception.type_error.302] type must be string, but is number"},
        {{"global", "tracing", "on"},
         "[json.exception.type_error.302] type must be string, but is number"},
        {{"components", "list"}, "invalid map<K, T> key"},
        {{"components", "zrlogs", "on"}, "invalid map<K, T> key"},
    };
    // Each command that loads a broken file fails with the loader's message.
    for (const auto& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 255) << joined(c.arguments);
        EXPECT_EQ(result.out, failureOutput(c.message)) << joined(c.arguments);
    }
    // The failed loads leave both files as they were.
    EXPECT_EQ(readFile(jsonFile), "{\"global_loglevel\": 1}");
    EXPECT_EQ(readFile(yamlFile), "exporters: {}\n");

    writeFile(jsonFile, "");
    const ProgramResult empty = run({"modules", "config"});
    EXPECT_EQ(empty.exitCode, 255);
    EXPECT_EQ(
        empty.out.rfind("[json.exception.parse_error.101] parse error at line 1, column 1", 0), 0u)
        << empty.out;
}

TEST_F(Signetactl, UnwritableFilesAreReportedAndKeptWhole) {
    // Links into /proc, where no file can be created, not even by root.
    fs::create_directories(data / "config");
    // The expected error is about writing, so the dangling link is read as an absent file and the
    // failure comes when writing through it.
    fs::create_symlink("/proc/self/no-such.json", jsonFile);
    fs::create_symlink("/proc/self/no-such.yaml", yamlFile);
    for (const auto& [arguments, file] :
         {std::pair{std::vector<std::string>{"modules", "libFoo", "add"}, jsonFile},
          std::pair{std::vector<std::string>{"components", "zrlogs", "off"}, yamlFile}}) {
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 255) << joined(arguments);
        // Only the start of the message is fixed; the reason after the colon comes from the
        // system.
        EXPECT_EQ(result.out.rfind("cannot write file \"" + file.string() + "\": ", 0), 0u)
            << result.out;
        // The link is not replaced by a regular file.
        EXPECT_TRUE(fs::is_symlink(file));
    }
    EXPECT_EQ(folderEntries(data / "config"),
              (std::vector<std::string>{"ZROTelColConf.yaml", "ZRTelemetryConf.json"}));
}

TEST_F(Signetactl, ReadOnlyFolderIsReportedAndKeepsTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    runOk({"modules", "libFoo", "add"});
    const std::string before = readFile(jsonFile);
    // Read and search only: the existing file stays readable, but no file can be created in the
    // folder.
    fs::permissions(data / "config", fs::perms::owner_read | fs::perms::owner_exec);
    const ProgramResult result = run({"modules", "libBar", "add"});
    // Write permission comes back right after the run, before any check, so a failed check does
    // not leave the folder locked.
    fs::permissions(data / "config", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out.rfind("cannot write file \"" + jsonFile.string() + "\": ", 0), 0u)
        << result.out;
    // The earlier file is untouched.
    EXPECT_EQ(readFile(jsonFile), before);
}

TEST_F(Signetactl, FolderInPlaceOfAFileIsReported) {
    // A directory sits where the JSON file belongs, so even a command that only reads fails.
    fs::create_directories(jsonFile);
    const ProgramResult result = run({"modules", "list"});
    EXPECT_EQ(result.exitCode, 255);
    // The reason is the system's text for reading a directory.
    EXPECT_EQ(result.out,
              failureOutput("cannot read file \"" + jsonFile.string() + "\": Is a directory"));
}

TEST_F(Signetactl, NameThatIsNotUtf8FailsAndKeepsTheFile) {
    runOk({"modules", "libFoo", "add"});
    const std::string before = readFile(jsonFile);
    const ProgramResult result = run({"modules", "Mod\xe9le", "add"});
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_NE(result.out.find("invalid UTF-8 byte at index 4"), std::string::npos) << result.out;
    // The refused name leaves the file as it was.
    EXPECT_EQ(readFile(jsonFile), before);
}

TEST_F(Signetactl, WithoutDataDirectoryNothingIsWritten) {
    // Without ZRBDATA the program has no folder to keep its files in.
    environment.erase("ZRBDATA");
    // Edits still succeed.
    runOk({"modules", "libFoo", "add"});
    runOk({"components", "zrlogs", "off"});
    // Each run starts from the defaults again.
    EXPECT_EQ(runOk({"modules", "config"}), R"({
    "global_logging": "Off",
    "global_loglevel": "FATAL",
    "global_tracing": "Off",
    "module_config": {}
}
)");
    // Only tmp is left: no data folder was made, and runProgram removes its own output files.
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"tmp"});
}
