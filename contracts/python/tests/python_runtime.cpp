#include "python_runtime.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// The embedded interpreter is never shut down and keeps its memory to the
// end of the process, as it does in the script lab.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace zrpytest {
namespace {

std::string selector() {
    const char* value = std::getenv("ZRB_TEST_PYTHON");
    return value != nullptr && *value != '\0' ? value : "active";
}

struct PipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

std::string runCommand(const std::string& command) {
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        return {};
    }
    std::string output;
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        output += chunk.data();
    }
    return output;
}

constexpr const char* kQuery =
    " -c \"import sys, sysconfig; print(sys.executable); print(sys.base_prefix); "
    "print(sys.prefix); print(sysconfig.get_config_var('LIBDIR')); "
    "print(sysconfig.get_config_var('INSTSONAME')); print(*sys.version_info[:3])\" 2>/dev/null";

bool query(const std::string& interpreter, Runtime& runtime) {
    std::istringstream lines(runCommand("\"" + interpreter + "\"" + kQuery));
    std::string libDir;
    std::string soName;
    if (!std::getline(lines, runtime.executable) || !std::getline(lines, runtime.basePrefix) ||
        !std::getline(lines, runtime.prefix) || !std::getline(lines, libDir) ||
        !std::getline(lines, soName) ||
        !(lines >> runtime.version.major >> runtime.version.minor >> runtime.version.micro)) {
        return false;
    }
    runtime.library = (fs::path(libDir) / soName).string();
    return fs::exists(runtime.library);
}

fs::path pyenvRoot() {
    if (const char* root = std::getenv("PYENV_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/root") / ".pyenv";
}

// The newest installed 3.N.x of pyenv.
fs::path pyenvVersion(const std::string& minorVersion) {
    fs::path best;
    int bestMicro = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(pyenvRoot() / "versions", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(minorVersion + ".", 0) != 0) {
            continue;
        }
        const std::string micro = name.substr(minorVersion.size() + 1);
        if (micro.empty() || micro.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (std::stoi(micro) > bestMicro) {
            bestMicro = std::stoi(micro);
            best = entry.path();
        }
    }
    return best;
}

}  // namespace

bool versionMayBeMissing() {
    return selector() != "active";
}

bool findRuntime(Runtime& runtime, std::string& reason) {
    const std::string wanted = selector();
    std::string interpreter = "python";
    if (wanted == "venv") {
        // A virtual environment of the active Python, made for this process.
        const fs::path folder =
            fs::temp_directory_path() / ("zrb venv " + std::to_string(getpid()));
        runCommand("python -m venv --without-pip \"" + folder.string() + "\" 2>&1");
        interpreter = (folder / "bin" / "python").string();
    } else if (wanted != "active") {
        const fs::path folder = pyenvVersion(wanted);
        if (folder.empty()) {
            reason = "Python " + wanted + " is not installed";
            return false;
        }
        interpreter = (folder / "bin" / ("python" + wanted)).string();
    }
    if (!query(interpreter, runtime)) {
        reason = "no usable Python runtime from " + interpreter;
        return false;
    }
    return true;
}

const Entries& loadEntries(const Runtime& runtime) {
    static const Entries entries = [&] {
        if (dlopen(runtime.library.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            throw std::runtime_error(std::string("failed to load the runtime: ") + dlerror());
        }
        const fs::path module = fs::path(ZR_APP_DIR) / "Lib" / "Python" / "zrb" /
                                (runtime.version.minor < 12 ? "_zrb_311.so" : "_zrb.so");
        void* library = dlopen(module.c_str(), RTLD_NOW);
        if (library == nullptr) {
            throw std::runtime_error(std::string("failed to load the module: ") + dlerror());
        }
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

}  // namespace zrpytest
