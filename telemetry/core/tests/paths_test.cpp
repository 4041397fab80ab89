/*
 * Tests where the configuration, collector and export paths come from. They are derived from the
 * `ZRBDATA`, `ZRB` and `TMP` environment variables, which `ScopedEnv` sets or clears for each
 * case. The config path functions create only the config folder, and the export paths create only
 * their export folder. The executable path creates nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "telemetry/paths.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
namespace fs = std::filesystem;
using namespace TestSupport;

TEST(Paths, ConfigPathsAreEmptyWithoutDataDirectory) {
    // Both an unset and an empty `ZRBDATA` count as having no data directory.
    for (const auto& value : std::vector<std::optional<std::string>>{std::nullopt, ""}) {
        ScopedEnv data("ZRBDATA", value);
        EXPECT_TRUE(moduleConfigPath().empty());
        EXPECT_TRUE(collectorConfigPath().empty());
    }
}

TEST(Paths, ConfigPathsCreateTheConfigFolderOnly) {
    ScratchFolder scratch;
    const fs::path data = scratch.path() / "new" / "data";
    ScopedEnv env("ZRBDATA", data.string());

    EXPECT_EQ(moduleConfigPath(), data / "config" / "ZRTelemetryConf.json");
    EXPECT_EQ(collectorConfigPath(), data / "config" / "ZROTelColConf.yaml");
    EXPECT_TRUE(fs::is_directory(data / "config"));
    // Asking for the paths creates missing parent folders but no config files.
    EXPECT_TRUE(fs::is_empty(data / "config"));
}

TEST(Paths, TrailingSeparatorDoesNotDouble) {
    ScratchFolder scratch;
    ScopedEnv env("ZRBDATA", scratch.path().string() + "/");
    // Compared as strings, because path equality goes element by element and would not show a
    // doubled separator.
    EXPECT_EQ(moduleConfigPath().string(),
              (scratch.path() / "config" / "ZRTelemetryConf.json").string());
}

TEST(Paths, FolderCreationFailureNamesOperationAndFolder) {
    ScratchFolder scratch;
    // A regular file at the data path makes creating its `config` subfolder fail.
    writeFile(scratch.path() / "file", "x");  // a file where a folder must go
    ScopedEnv env("ZRBDATA", (scratch.path() / "file").string());
    try {
        moduleConfigPath();
        FAIL() << "expected a filesystem error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("create_directories"), std::string::npos);
        EXPECT_EQ(error.path1(), scratch.path() / "file" / "config");
    }
}

TEST(Paths, CollectorExecutableNeedsInstallationDirectory) {
    {
        ScopedEnv install("ZRB", std::nullopt);
        try {
            collectorExecutablePath();
            FAIL() << "expected a runtime error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "no ZRB environment variable set");
        }
    }
    ScopedEnv install("ZRB", "/no/such/kit");
    // The path is built without checking that the kit exists, and nothing is created there.
    EXPECT_EQ(collectorExecutablePath(), fs::path("/no/such/kit/Applications/zrotelcol"));
    EXPECT_FALSE(fs::exists("/no/such/kit"));
}

TEST(Paths, ExportPathsUnderTmpAndRelativeWithoutIt) {
    ScratchFolder scratch;
    {
        ScopedEnv tmp("TMP", scratch.path().string());
        EXPECT_EQ(defaultLogsExportPath(), scratch.path() / "zrtelemetry" / "logs_exports.log");
        EXPECT_EQ(defaultTracesExportPath(),
                  scratch.path() / "zrtelemetry" / "traces_exports.trace");
        EXPECT_TRUE(fs::is_directory(scratch.path() / "zrtelemetry"));
    }
    ScopedEnv tmp("TMP", std::nullopt);
    fs::create_directory(scratch.path() / "cwd");
    {
        const CurrentFolder cwd(scratch.path() / "cwd");
        // Without `TMP` the export path is relative, so its folder is created under whatever the
        // current folder is.
        EXPECT_EQ(defaultLogsExportPath(), fs::path("zrtelemetry/logs_exports.log"));
    }
    EXPECT_TRUE(defaultExportDirectory().empty());
    EXPECT_TRUE(fs::is_directory(scratch.path() / "cwd" / "zrtelemetry"));
}
