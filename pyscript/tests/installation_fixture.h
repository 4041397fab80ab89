// A throw-away kit installation with a fresh copy of ZRPyScript, a fake
// `python` as the only one on PATH and a fake pyenv root, all in a
// temporary folder. Every fixture loads its own copy of the library, so
// nothing is cached when a case starts.
#pragma once

#include <filesystem>
#include <string>

#include "ZRPyScript.h"
#include "fake_extension_control.h"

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

class Installation {
public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const fs::path& root() const { return root_; }
    fs::path applications() const { return root_ / "Applications"; }
    fs::path extensionFolder() const { return applications() / "Lib" / "Python" / "zrb"; }
    fs::path pyenvRoot() const { return root_ / "pyenv"; }

    // The fake `python` prints `output` and nothing else.
    void setPythonOutput(const std::string& output);
    // Prints the output of a Python <major>.<minor>.<micro> in this installation.
    void setPythonVersion(int major, int minor, int micro);
    // How often the fake `python` ran, and the program text it was given.
    int pythonRuns() const;
    std::string pythonProgram() const;

    // PYENV_ROOT names the fake root, whose "version" file holds `content`.
    void usePyenv(const std::string& content);
    // A fake runtime library at pyenv/versions/<version>/<relativePath>.
    fs::path addRuntime(const std::string& version, const fs::path& relativePath);
    // A copy of a fake extension named `fileName` in Lib/Python/zrb.
    fs::path addExtension(const char* fakeFile, const std::string& fileName);

    // Loads this installation's copy of the library (once), by its own path
    // or through `link` to it.
    const PyScriptApi& api(const fs::path& link = {});
    fs::path libraryCopy() const;
    // Unloads the copy, as at the end of a process.
    void unload();
    // The controls of the loaded fake extension at `file`.
    static FakeExtensionAnswerFn answerOf(const fs::path& file);
    static FakeExtensionCall lastCallOf(const fs::path& file);
    static bool isLoaded(const fs::path& file);

private:
    fs::path root_;
    std::string savedPath_;
    void* library_ = nullptr;
    PyScriptApi api_{};
};

// The code and text the calling thread's error store holds.
std::string storedErrorText();
int32_t storedErrorCode();
