#include "python_api.h"

#include "interpreter.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "ZRBase.h"
#include "module_location.h"
#include "object_handles.h"
#include "python_error.h"
#include "python_lock.h"
#include "runtime_symbol.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {
namespace {

std::mutex startMutex;
void* contextHandle = nullptr;  // holds one reference for the life of the process

void checkVersion(const PythonVersion& version) {
    if (version.major != 3 || version.minor < 8) {
        throw zrbBase::invalid_argument("unsupported python version");
    }
    int major = 0;
    int minor = 0;
    if (std::sscanf(Py_GetVersion(), "%d.%d", &major, &minor) != 2 || major != version.major ||
        minor != version.minor) {
        throw zrbBase::invalid_argument("the loaded Python runtime " + std::to_string(major) + "." +
                                        std::to_string(minor) + " is not the requested Python " +
                                        std::to_string(version.major) + "." +
                                        std::to_string(version.minor));
    }
}

// A runtime that finds no standard library ends the process; refuse a base
// prefix that has none instead (Windows layout: Lib, POSIX: lib/python3.N).
void checkStandardLibrary(const char* basePrefix, const PythonVersion& version) {
    if (basePrefix == nullptr || *basePrefix == '\0') {
        return;
    }
    const std::filesystem::path base(basePrefix);
    const std::string versioned =
        "python" + std::to_string(version.major) + "." + std::to_string(version.minor);
    std::error_code error;
    if (!std::filesystem::exists(base / "lib" / versioned / "os.py", error) &&
        !std::filesystem::exists(base / "Lib" / "os.py", error)) {
        throw zrbBase::invalid_argument("no Python standard library below the base prefix " +
                                        base.string());
    }
}

// The runtime derives sys.executable, its prefixes and a virtual environment
// from the program name, as the interpreter itself would. The setter is
// deprecated in newer runtimes, so it is looked up rather than linked.
void setProgramName(const char* executable) {
    using SetProgramName = void (*)(const wchar_t*);
    const auto set = reinterpret_cast<SetProgramName>(findRuntimeSymbol("Py_SetProgramName"));
    if (set == nullptr || executable == nullptr || *executable == '\0') {
        return;
    }
    // The runtime keeps the pointer for its lifetime.
    static wchar_t* name = nullptr;
    name = Py_DecodeLocale(executable, nullptr);
    if (name != nullptr) {
        set(name);
    }
}

constexpr const char* kSetUpCode = R"(
import os, sys
if _package_root and _package_root not in sys.path:
    sys.path.insert(0, _package_root)
if _prefix and os.path.normcase(os.path.abspath(_prefix)) != os.path.normcase(os.path.abspath(sys.prefix)):
    import site
    _site = os.path.join(_prefix, 'lib', 'python%d.%d' % sys.version_info[:2], 'site-packages')
    if os.path.isdir(_site):
        site.addsitedir(_site)
)";

PyRef newNamespace(const char* name) {
    PyRef globals = checked(PyDict_New());
    PyRef builtins = checked(PyImport_ImportModule("builtins"));
    checkStatus(
        PyDict_SetItemString(globals.get(), "__builtins__", PyModule_GetDict(builtins.get())));
    PyRef moduleName = checked(PyUnicode_FromString(name));
    checkStatus(PyDict_SetItemString(globals.get(), "__name__", moduleName.get()));
    return globals;
}

void setString(PyObject* dict, const char* key, const std::string& value) {
    PyRef text = checked(PyUnicode_DecodeFSDefault(value.c_str()));
    checkStatus(PyDict_SetItemString(dict, key, text.get()));
}

// Makes the zrb package importable (it lies beside this module: the folder
// above is its root) and, for a virtual environment, its site-packages.
void setUpPaths(const char* prefix) {
    const std::string folder = moduleFolder();
    const std::string packageRoot =
        folder.empty() ? std::string() : std::filesystem::path(folder).parent_path().string();
    PyRef scope = newNamespace("__zrb_setup__");
    setString(scope.get(), "_package_root", packageRoot);
    setString(scope.get(), "_prefix", prefix != nullptr ? prefix : "");
    PyRef code = checked(Py_CompileString(kSetUpCode, "<zrb setup>", Py_file_input));
    checked(PyEval_EvalCode(code.get(), scope.get(), scope.get()));
}

}  // namespace

void requireInterpreter() {
    if (!Py_IsInitialized()) {
        throw zrbBase::invalid_state("no Python context: create one first");
    }
}

void* createOrGetContext(const char* executable, const char* basePrefix, const char* prefix,
                         const PythonVersion* version) {
    if (version == nullptr) {
        throw zrbBase::invalid_argument("version must not be null");
    }
    std::lock_guard lock(startMutex);
    if (contextHandle == nullptr) {
        checkVersion(*version);
        const bool start = !Py_IsInitialized();
        if (start) {
            checkStandardLibrary(basePrefix, *version);
            setProgramName(executable);
            Py_InitializeEx(0);  // the host keeps its own signal handlers
            if (!Py_IsInitialized()) {
                throw zrbBase::runtime_error("failed to initialise Python");
            }
        }
        // The starting thread holds the lock; it lets go once set-up is done
        // so that no other thread is locked out.
        struct ReleaseAfterStart {
            bool active;
            ~ReleaseAfterStart() {
                if (active) {
                    PyEval_SaveThread();
                }
            }
        } release{start};
        PythonLock python;
        try {
            setUpPaths(prefix);
            contextHandle = makeContextHandle(newNamespace("__zrb__"));
        } catch (const PythonErrorSet&) {
            throwPythonError();
        }
    }
    ZRBAddReference(contextHandle);
    return contextHandle;
}

}  // namespace Contracts::Python
