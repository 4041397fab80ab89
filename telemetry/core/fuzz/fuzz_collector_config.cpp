// The collector configuration file as fuzzed text. The component set is
// closed, so whatever loads is the eight known components; it must write a
// document that loads back to the same list, and writing must replace the
// file whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"
#include "telemetry/collector_config.h"
#include "telemetry/file_text.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
using TestSupport::ScratchFolder;
using TestSupport::writeFile;

namespace {

const ScratchFolder& scratch() {
    static const ScratchFolder folder("fuzz_collector_config", ScratchFolder::Storage::Memory);
    return folder;
}

bool sameComponentSet(const ComponentList& list, const ComponentList& defaults) {
    if (list.size() != defaults.size()) {
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != defaults[i].id || list[i].trait != defaults[i].trait ||
            list[i].insecure != defaults[i].insecure) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The default export paths (and the folder they create) stay in scratch.
    ::setenv("TMP", (scratch() / "tmp").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ComponentList defaults = defaultCollectorComponents();
    const auto input = scratch() / "input.yaml";
    const auto saved = scratch() / "ZROTelColConf.yaml";
    writeFile(input, {reinterpret_cast<const char*>(data), size});

    ComponentList list;
    try {
        list = loadCollectorComponents(input);
    } catch (const std::runtime_error&) {
        return 0;  // YAML errors, unknown ids in a pipeline, wrong types
    } catch (const std::out_of_range&) {
        return 0;  // a pipeline key that is missing
    }
    FUZZ_CHECK(sameComponentSet(list, defaults));

    const std::string text = buildCollectorYaml(list);
    writeFile(saved, "previous content");
    writeCollectorConfig(list, saved);
    FUZZ_CHECK(readFileText(saved) == text);
    const ComponentList reloaded = loadCollectorComponents(saved);
    if (reloaded != list) {
        std::fprintf(stderr, "written:\n%s\n", text.c_str());
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!(reloaded[i] == list[i])) {
                std::fprintf(stderr, "differs: %s\n", list[i].id.c_str());
            }
        }
    }
    FUZZ_CHECK(reloaded == list);
    return 0;
}
