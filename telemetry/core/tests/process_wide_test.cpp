// The process-wide configuration objects; each test owns one of them, so the
// suite is its own executable.
#include <gtest/gtest.h>

#include "telemetry/collector_config.h"
#include "telemetry/module_config.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
namespace fs = std::filesystem;
using namespace TestSupport;

TEST(ProcessWide, ModuleConfigRetriesAfterAFailedLoadAndIsNeverReread) {
    ScratchFolder scratch;
    ScopedEnv data("ZRBDATA", scratch.path().string());
    const fs::path file = scratch.path() / "config" / "ZRTelemetryConf.json";
    writeFile(file, "{broken");
    // A parse failure leaves the process-wide config unloaded, so the next call tries the file
    // again.
    EXPECT_THROW(moduleConfig(), nlohmann::json::parse_error);

    writeFile(file, R"({"global_logging": "On"})");
    ModuleConfig& config = moduleConfig();
    EXPECT_EQ(config.globalLogging, On);

    writeFile(file, R"({"global_logging": "Off"})");
    // Once loaded, the same object is returned and later file changes are ignored.
    EXPECT_EQ(&moduleConfig(), &config);
    EXPECT_EQ(moduleConfig().globalLogging, On);

    config.addModule("libFoo");
    saveModuleConfig();
    // Saving writes the in-memory edits, including the added module, to the data-directory file.
    EXPECT_EQ(loadModuleConfig(file), config);

    // Without a data directory a save is silent and writes nothing.
    ScopedEnv noData("ZRBDATA", std::nullopt);
    config.globalLogLevel = DEBUG;
    EXPECT_NO_THROW(saveModuleConfig());
    EXPECT_EQ(loadModuleConfig(file).globalLogLevel, FATAL);
}

TEST(ProcessWide, CollectorComponentsRetryAfterAFailedLoad) {
    ScratchFolder scratch;
    ScopedEnv data("ZRBDATA", scratch.path().string());
    ScopedEnv tmp("TMP", scratch.path().string());
    const fs::path file = scratch.path() / "config" / "ZROTelColConf.yaml";
    writeFile(file, "exporters: {}\n");
    // This file parses but lacks something the loader looks up, so loading throws
    // `std::out_of_range` and the components stay unloaded.
    EXPECT_THROW(collectorComponents(), std::out_of_range);

    fs::remove(file);
    ComponentList& list = collectorComponents();
    // With no file, the defaults are used.
    EXPECT_EQ(list, defaultCollectorComponents());

    setComponentActive("otlp/traces", true);
    setComponentEndpoint("otlp/traces", "remote:4317");
    EXPECT_EQ(activeIdList(TracesExporter), "[file/traces, otlp/traces]");
    saveCollectorConfig();
    // The saved file holds exactly the YAML built from the current components, and reading it back
    // gives the same list.
    EXPECT_EQ(readFile(file), buildCollectorYaml());
    EXPECT_EQ(loadCollectorComponents(file), list);
}
