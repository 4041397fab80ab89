// The module configuration file as fuzzed text. Whatever loads must save and
// load back to the same values; a save that fails must leave the previous
// file as it was and no temporary file behind.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "telemetry/file_text.h"
#include "telemetry/module_config.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
using TestSupport::folderEntries;
using TestSupport::ScratchFolder;
using TestSupport::writeFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch("fuzz_module_config", ScratchFolder::Storage::Memory);
    const auto input = scratch / "input.json";
    const auto saved = scratch / "ZRTelemetryConf.json";
    writeFile(input, {reinterpret_cast<const char*>(data), size});

    ModuleConfig config;
    try {
        config = loadModuleConfig(input);
    } catch (const nlohmann::json::exception&) {
        return 0;  // parse and type errors are the documented outcome
    }
    FUZZ_CHECK(config.globalTracing == On || config.globalTracing == Off);
    FUZZ_CHECK(config.globalLogging == On || config.globalLogging == Off);
    FUZZ_CHECK(config.globalLogLevel >= DEBUG && config.globalLogLevel <= FATAL);

    const std::string previous = "previous content";
    writeFile(saved, previous);
    std::string expected;
    try {
        expected = toJson(config).dump(4);
    } catch (const nlohmann::json::type_error& error) {
        FUZZ_CHECK(error.id == 316);  // a module name that is not UTF-8
        try {
            writeModuleConfig(config, saved);
            FUZZ_CHECK(!"a save of a name that is not UTF-8 succeeded");
        } catch (const nlohmann::json::type_error& again) {
            FUZZ_CHECK(again.id == 316);
        }
        FUZZ_CHECK(readFileText(saved) == previous);
        FUZZ_CHECK(folderEntries(scratch.path()).size() == 2);
        return 0;
    }
    writeModuleConfig(config, saved);
    FUZZ_CHECK(readFileText(saved) == expected);
    FUZZ_CHECK(folderEntries(scratch.path()).size() == 2);
    FUZZ_CHECK(loadModuleConfig(saved) == config);
    return 0;
}
