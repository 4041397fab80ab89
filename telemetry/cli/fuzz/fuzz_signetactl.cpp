// Parser::execute on a fuzzed argument vector (arguments separated by NUL
// bytes), each run as a fresh process would see it: no configuration files,
// defaults in memory. A failing command must write neither file, listing and
// printing write nothing, and whatever a command writes must load back to
// what it holds in memory.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "parser.h"
#include "telemetry/keywords.h"
#include "telemetry/paths.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using namespace Telemetry;
using TestSupport::ScratchFolder;

namespace {

const ScratchFolder& scratch() {
    static const ScratchFolder folder("fuzz_signetactl", ScratchFolder::Storage::Memory);
    return folder;
}

class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The run mode writes both files before it starts the collector; starting it
// and waiting for a key are left out.
class FuzzParser : public Parser {
public:
    void runCollector() override {
        saveComponents();
        saveModules();
    }
};

std::vector<std::string> splitArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"signetactl"};
    if (size == 0) {
        return arguments;
    }
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < 16; ++i) {
        if (data[i] == 0) {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (arguments.size() < 16) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

struct Writes {
    bool modules = false;
    bool components = false;
};

// Which files a successful command writes.
Writes expectedWrites(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        return {true, true};
    }
    const std::string mode = toUpperAscii(arguments[1]);
    const std::string target = arguments.size() > 2 ? toUpperAscii(arguments[2]) : "";
    const bool edits = target != "LIST" && target != "CONFIG";
    if (mode == "RUN") {
        return {true, true};
    }
    if (mode == "GLOBAL") {
        return {true, false};
    }
    if (mode == "MODULES") {
        return {edits, false};
    }
    if (mode == "COMPONENTS") {
        return {false, edits};
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ZRBDATA", (scratch() / "data").c_str(), 1);
    ::setenv("TMP", (scratch() / "tmp").c_str(), 1);
    ::setenv("ZRB", (scratch() / "install").c_str(), 1);
    static NullBuffer discard;
    std::cout.rdbuf(&discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ComponentList defaultComponents = defaultCollectorComponents();
    const auto moduleFile = moduleConfigPath();
    const auto collectorFile = collectorConfigPath();
    std::filesystem::remove(moduleFile);
    std::filesystem::remove(collectorFile);
    moduleConfig() = ModuleConfig{};
    collectorComponents() = defaultComponents;

    const std::vector<std::string> arguments = splitArguments(data, size);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);

    FuzzParser parser;
    bool failed = false;
    try {
        parser.execute(static_cast<int>(arguments.size()), argv.data());
    } catch (const std::exception&) {
        failed = true;  // main prints the message and the usage, exit code -1
    }

    const bool moduleWritten = std::filesystem::exists(moduleFile);
    const bool collectorWritten = std::filesystem::exists(collectorFile);
    // Only the two files, never a temporary one left behind.
    FUZZ_CHECK(TestSupport::folderEntries(moduleFile.parent_path()).size() ==
               static_cast<std::size_t>(moduleWritten) + collectorWritten);
    if (failed) {
        FUZZ_CHECK(!moduleWritten && !collectorWritten);
        return 0;
    }
    const Writes expected = expectedWrites(arguments);
    FUZZ_CHECK(moduleWritten == expected.modules);
    FUZZ_CHECK(collectorWritten == expected.components);
    if (moduleWritten) {
        FUZZ_CHECK(loadModuleConfig(moduleFile) == moduleConfig());
    }
    if (collectorWritten) {
        FUZZ_CHECK(loadCollectorComponents(collectorFile) == collectorComponents());
    }
    return 0;
}
