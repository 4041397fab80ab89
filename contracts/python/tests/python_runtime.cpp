/*
 * Finds the Python runtime named by ZRB_TEST_PYTHON, asks that interpreter for its paths, version
 * and shared library, then loads the library and the extension module and copies the module's
 * named entries into a table. Control runs from selector through findRuntime to query, which fills
 * the Runtime; loadEntries then uses that Runtime. The Entries table is a function-local static,
 * so only the first successful call loads anything, and later calls return that same table
 * whatever Runtime they pass.
 */
#include "python_runtime.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "test_support/files.h"
#include "test_support/pythons.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;

// The embedded interpreter is never shut down and keeps its memory to the
// end of the process, as it does in the script lab.
extern "C" const char* __asan_default_options() {
    // Turns off leak detection for AddressSanitizer, because the interpreter's memory is still
    // held at exit.
    return "detect_leaks=0";
}

namespace Contracts::Python::Test {
namespace {

std::string selector() {
    const char* value = std::getenv("ZRB_TEST_PYTHON");
    // An unset or empty variable both select "active".
    return value != nullptr && *value != '\0' ? value : "active";
}

// The interpreter prints six lines: executable, base prefix, prefix, LIBDIR, INSTSONAME, and the
// three version numbers separated by spaces, for example "3 12 1". Standard error is discarded, so
// a broken interpreter just gives short output.
constexpr const char* kQuery =
    " -c \"import sys, sysconfig; print(sys.executable); print(sys.base_prefix); "
    "print(sys.prefix); print(sysconfig.get_config_var('LIBDIR')); "
    "print(sysconfig.get_config_var('INSTSONAME')); print(*sys.version_info[:3])\" 2>/dev/null";

bool query(const std::string& interpreter, Runtime& runtime) {
    // The interpreter path is quoted so that the venv path, whose folder name has a space, stays
    // one word for the shell.
    std::istringstream lines(TestSupport::commandOutput("\"" + interpreter + "\"" + kQuery));
    std::string libDir;
    std::string soName;
    // Any missing line, or a version that does not parse as three integers, makes the runtime
    // unusable.
    if (!std::getline(lines, runtime.executable) || !std::getline(lines, runtime.basePrefix) ||
        !std::getline(lines, runtime.prefix) || !std::getline(lines, libDir) ||
        !std::getline(lines, soName) ||
        !(lines >> runtime.version.major >> runtime.version.minor >> runtime.version.micro)) {
        return false;
    }
    // The library path is LIBDIR joined with INSTSONAME; if no file is there, query returns false
    // even though every line parsed.
    runtime.library = (fs::path(libDir) / soName).string();
    return fs::exists(runtime.library);
}

// A virtual environment of the active Python in a folder whose name has a
// space. The folder lives to the end of the process, as the runtime loaded
// through it does.
fs::path makeVirtualEnvironment() {
    // The folder is static, so it is made once and outlives every call; a second call would create
    // the venv again in the same folder.
    static const TestSupport::ScratchFolder folder("zrb venv");
    // The command's output is ignored; a failed venv only shows up when query gets nothing from
    // bin/python.
    TestSupport::commandOutput("python -m venv --without-pip \"" + folder.path().string() +
                               "\" 2>&1");
    return folder.path();
}

}  // namespace

bool versionMayBeMissing() {
    return selector() != "active";
}

bool findRuntime(Runtime& runtime, std::string& reason) {
    const std::string wanted = selector();
    std::string interpreter = "python";
    if (wanted == "venv") {
        interpreter = (makeVirtualEnvironment() / "bin" / "python").string();
    } else if (wanted != "active") {
        // Any other value, such as "3.12", is passed on as a version to look up among the pyenv
        // installs.
        const auto installed = TestSupport::newestPyenvPython(wanted);
        if (!installed) {
            reason = "Python " + wanted + " is not installed";
            return false;
        }
        interpreter = installed->interpreter.string();
    }
    if (!query(interpreter, runtime)) {
        reason = "no usable Python runtime from " + interpreter;
        return false;
    }
    return true;
}

const Entries& loadEntries(const Runtime& runtime) {
    // If the lambda throws, the static is not initialized, so the next call tries the whole load
    // again.
    static const Entries entries = [&] {
        // RTLD_GLOBAL makes the runtime's symbols visible, so the module opened next can resolve
        // its Python references against them.
        if (dlopen(runtime.library.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            throw std::runtime_error(std::string("failed to load the runtime: ") + dlerror());
        }
        const fs::path module = fs::path(ZR_APP_DIR) / "Lib" / "Python" / "zrb" /
                                (runtime.version.minor < 12 ? "_zrb_311.so" : "_zrb.so");
        void* library = dlopen(module.c_str(), RTLD_NOW);
        if (library == nullptr) {
            throw std::runtime_error(std::string("failed to load the module: ") + dlerror());
        }
        // The slots follow the order of ZRPY_ENTRY_NAMES, and memcpy copies them into Entries by
        // position. The field order of Entries must therefore match the names; the static_assert
        // checks only that the sizes agree.
        std::array<void*, ZRPY_ENTRY_COUNT> slots{};
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i] = dlsym(library, ZRPY_ENTRY_NAMES[i]);
            if (slots[i] == nullptr) {
                throw std::runtime_error(std::string("missing entry ") + ZRPY_ENTRY_NAMES[i]);
            }
        }
        Entries table{};
        static_assert(sizeof table == sizeof slots);
        std::memcpy(&table, slots.data(), sizeof table);
        return table;
    }();
    return entries;
}

}  // namespace Contracts::Python::Test
