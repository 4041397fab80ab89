// A throw-away kit installation with a fresh copy of ZRPyScript, a fake
// `python` as the only one on PATH and a fake pyenv root, all in a scratch
// folder. Every installation loads its own copy of the library, so nothing
// is cached when a case starts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ZRPyScript.h"
#include "fake_extension_control.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"

namespace Zrb::PyScript::Test {

namespace fs = std::filesystem;

// The exports of one loaded copy.
struct PyScriptApi {
    decltype(&ZRPYSCreateOrGetContext) createOrGetContext;
    decltype(&ZRPYSContextGetItem) contextGetItem;
    decltype(&ZRPYSContextGetItemW) contextGetItemW;
    decltype(&ZRPYSContextSysPathAppend) contextSysPathAppend;
    decltype(&ZRPYSContextSysPathAppendW) contextSysPathAppendW;
    decltype(&ZRPYSContextEval) contextEval;
    decltype(&ZRPYSContextEvalW) contextEvalW;
    decltype(&ZRPYSContextImport) contextImport;
    decltype(&ZRPYSContextImportW) contextImportW;
    decltype(&ZRPYSObjGetAttribute) objGetAttribute;
    decltype(&ZRPYSObjGetAttributeW) objGetAttributeW;
    decltype(&ZRPYSObjRun) objRun;
    decltype(&ZRPYSObjElementCount) objElementCount;
    decltype(&ZRPYSObjElementSet) objElementSet;
    decltype(&ZRPYSObjElementGet) objElementGet;
    decltype(&ZRPYSCreateObj) createObj;
    decltype(&ZRPYSObjToBuffer) objToBuffer;
};

// One reference to a loaded library, closed when it goes.
struct CloseLibrary {
    void operator()(void* library) const;
};
using LibraryRef = std::unique_ptr<void, CloseLibrary>;

// The files of a Python made ready by Installation::activatePython.
struct ActivePython {
    fs::path runtime;    // the fake runtime in the version's lib folder
    fs::path extension;  // the fake extension in Lib/Python/zrb
};

class Installation {
public:
    Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const fs::path& root() const { return folder_.path(); }
    fs::path applications() const { return root() / "Applications"; }
    fs::path extensionFolder() const { return applications() / "Lib" / "Python" / "zrb"; }
    fs::path pyenvRoot() const { return root() / "pyenv"; }

    // The fake `python` prints `output` and nothing else.
    void setPythonOutput(const std::string& output);
    // Prints the output of a Python <major>.<minor>.<micro> in this installation.
    void setPythonVersion(int major, int minor, int micro);
    // How often the fake `python` ran, and the program text it was given.
    int pythonRuns() const;
    std::string pythonProgram() const;

    // PYENV_ROOT names the fake root, which has no "version" file yet.
    void usePyenvRoot();
    // PYENV_ROOT names the fake root, whose "version" file holds `content`.
    void usePyenv(const std::string& content);
    // A fake runtime library at pyenv/versions/<version>/<relativePath>.
    fs::path addRuntime(const std::string& version, const fs::path& relativePath);
    // A copy of a fake extension named `fileName` in Lib/Python/zrb.
    fs::path addExtension(const char* fakeFile, const std::string& fileName);
    // Python 3.<minor>.<micro> as the fake `python` reports it and pyenv
    // activates it, its runtime in lib/ and `fakeFile` installed as the
    // extension `extensionFile`.
    ActivePython activatePython(int minor, int micro, const std::string& extensionFile,
                                const char* fakeFile = FAKE_EXTENSION);

    // Loads this installation's copy of the library (once), by its own path
    // or through `link` to it.
    const PyScriptApi& api(const fs::path& link = {});
    fs::path libraryCopy() const;
    // Unloads the copy, as at the end of a process.
    void unload() { library_.reset(); }
    // The controls of the loaded fake extension at `file`.
    static FakeExtensionAnswerFn answerOf(const fs::path& file);
    static FakeExtensionCall lastCallOf(const fs::path& file);
    static bool isLoaded(const fs::path& file);

private:
    // Destroyed from the last up: the copy is unloaded before the variables
    // are restored and the folder goes.
    TestSupport::ScratchFolder folder_;
    TestSupport::ScopedEnv path_;
    TestSupport::ScopedEnv pyenvRoot_;
    LibraryRef library_;
    PyScriptApi api_{};
};

}  // namespace Zrb::PyScript::Test
