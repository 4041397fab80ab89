/*
 * Keeps a throw-away installation with a fake python, a pyenv root and its own library copy,
 * managing each resource by hand, and reads the calling thread's error store. The constructor
 * creates a unique temporary folder with mkdtemp, copies ZRPYS_LIBRARY into Applications and
 * writes the fake python, then saves PATH, points it at the folder's bin and unsets PYENV_ROOT;
 * the destructor unloads the copy, restores PATH, unsets PYENV_ROOT again and removes the folder.
 * api() keeps a raw dlopen handle until unload(), while the static controls take and drop
 * RTLD_NOLOAD references of their own.
 */
#include "installation_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ZRBase.h"

namespace {

// An embedded ' becomes '\'', so a path such as /tmp/it's reaches the script intact inside single
// quotes.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Creates the parent folders first, so pyenv/version can be written before the pyenv folder
// exists.
void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::string readFile(const fs::path& file) {
    // A missing file gives an empty string: the stream fails to open, copying its buffer inserts
    // nothing, and pythonRuns then counts 0.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

template <class Fn>
Fn symbolOf(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("missing symbol ") + name);
    }
    return reinterpret_cast<Fn>(address);
}

}  // namespace

Installation::Installation() {
    // mkdtemp replaces XXXXXX in the buffer with a unique suffix and creates the folder, so each
    // fixture gets its own root.
    std::string pattern = (fs::temp_directory_path() / "zrpys-inst-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    root_ = pattern;
    fs::create_directories(applications());
    fs::copy_file(ZRPYS_LIBRARY, libraryCopy());
    fs::create_directories(root_ / "bin");
    setPythonOutput("");

    // The fake is the only `python` the shell can find.
    const char* path = getenv("PATH");
    // An unset PATH is saved as an empty string, so the destructor sets it empty rather than
    // unsetting it.
    savedPath_ = path != nullptr ? path : "";
    setenv("PATH", (root_ / "bin").c_str(), 1);
    // With PYENV_ROOT unset, no outside pyenv root is seen until usePyenv names the fake one.
    unsetenv("PYENV_ROOT");
}

Installation::~Installation() {
    // The copy is unloaded before the folder holding it is removed.
    unload();
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("PYENV_ROOT");
    // The error_code overload of remove_all does not throw, so a failed removal cannot escape the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void Installation::setPythonOutput(const std::string& output) {
    // Only shell built-ins: PATH holds nothing else.
    const fs::path script = root_ / "bin" / "python";
    // Each run appends "run" to python-runs, writes its second argument to python-program and
    // prints output exactly, with no newline added.
    writeFile(script,
              "#!/bin/sh\n"
              "echo run >> " +
                  shellQuoted((root_ / "python-runs").string()) + "\n" + "printf '%s' \"$2\" > " +
                  shellQuoted((root_ / "python-program").string()) + "\n" + "printf '%s' " +
                  shellQuoted(output) + "\n");
    fs::permissions(script, fs::perms::owner_all);
}

void Installation::setPythonVersion(int major, int minor, int micro) {
    // Lines in queryProgram's order: prefix, base prefix, executable, then major, minor and micro;
    // (3, 12, 1) ends with "3 12 1".
    setPythonOutput((root_ / "venv").string() + "\n" + (root_ / "base prefix").string() + "\n" +
                    (root_ / "venv" / "bin" / "python").string() + "\n" + std::to_string(major) +
                    " " + std::to_string(minor) + " " + std::to_string(micro) + "\n");
}

int Installation::pythonRuns() const {
    const std::string runs = readFile(root_ / "python-runs");
    // Each run adds one newline, so the count is the number of runs, 0 before the first.
    return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
}

std::string Installation::pythonProgram() const {
    return readFile(root_ / "python-program");
}

void Installation::usePyenv(const std::string& content) {
    writeFile(pyenvRoot() / "version", content);
    setenv("PYENV_ROOT", pyenvRoot().c_str(), 1);
}

fs::path Installation::addRuntime(const std::string& version, const fs::path& relativePath) {
    const fs::path file = pyenvRoot() / "versions" / version / relativePath;
    fs::create_directories(file.parent_path());
    fs::copy_file(FAKE_RUNTIME, file, fs::copy_options::overwrite_existing);
    return file;
}

fs::path Installation::addExtension(const char* fakeFile, const std::string& fileName) {
    const fs::path file = extensionFolder() / fileName;
    fs::create_directories(file.parent_path());
    fs::copy_file(fakeFile, file, fs::copy_options::overwrite_existing);
    return file;
}

void Installation::unload() {
    // Clearing the handle lets a later api() load the copy again.
    if (library_ != nullptr) {
        dlclose(library_);
        library_ = nullptr;
    }
}

fs::path Installation::libraryCopy() const {
    return applications() / fs::path(ZRPYS_LIBRARY).filename();
}

const PyScriptApi& Installation::api(const fs::path& link) {
    // The first call fixes the file; later calls return the same table whatever link they pass.
    if (library_ != nullptr) {
        return api_;
    }
    const fs::path file = link.empty() ? libraryCopy() : link;
    // RTLD_NOW binds every symbol at load time, so a failure shows here with dlerror's text.
    library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        throw std::runtime_error(std::string("cannot load the library copy: ") + dlerror());
    }
    api_.createOrGetContext =
        symbolOf<decltype(&ZRPYSCreateOrGetContext)>(library_, "ZRPYSCreateOrGetContext");
    api_.contextGetItem = symbolOf<decltype(&ZRPYSContextGetItem)>(library_, "ZRPYSContextGetItem");
    api_.contextGetItemW =
        symbolOf<decltype(&ZRPYSContextGetItemW)>(library_, "ZRPYSContextGetItemW");
    api_.contextSysPathAppend =
        symbolOf<decltype(&ZRPYSContextSysPathAppend)>(library_, "ZRPYSContextSysPathAppend");
    api_.contextSysPathAppendW =
        symbolOf<decltype(&ZRPYSContextSysPathAppendW)>(library_, "ZRPYSContextSysPathAppendW");
    api_.contextEval = symbolOf<decltype(&ZRPYSContextEval)>(library_, "ZRPYSContextEval");
    api_.contextEvalW = symbolOf<decltype(&ZRPYSContextEvalW)>(library_, "ZRPYSContextEvalW");
    api_.contextImport = symbolOf<decltype(&ZRPYSContextImport)>(library_, "ZRPYSContextImport");
    api_.contextImportW = symbolOf<decltype(&ZRPYSContextImportW)>(library_, "ZRPYSContextImportW");
    api_.objGetAttribute =
        symbolOf<decltype(&ZRPYSObjGetAttribute)>(library_, "ZRPYSObjGetAttribute");
    api_.objGetAttributeW =
        symbolOf<decltype(&ZRPYSObjGetAttributeW)>(library_, "ZRPYSObjGetAttributeW");
    api_.objRun = symbolOf<decltype(&ZRPYSObjRun)>(library_, "ZRPYSObjRun");
    api_.objElementCount =
        symbolOf<decltype(&ZRPYSObjElementCount)>(library_, "ZRPYSObjElementCount");
    api_.objElementSet = symbolOf<decltype(&ZRPYSObjElementSet)>(library_, "ZRPYSObjElementSet");
    api_.objElementGet = symbolOf<decltype(&ZRPYSObjElementGet)>(library_, "ZRPYSObjElementGet");
    api_.createObj = symbolOf<decltype(&ZRPYSCreateObj)>(library_, "ZRPYSCreateObj");
    api_.objToBuffer = symbolOf<decltype(&ZRPYSObjToBuffer)>(library_, "ZRPYSObjToBuffer");
    return api_;
}

FakeExtensionAnswerFn Installation::answerOf(const fs::path& file) {
    // RTLD_NOLOAD only finds a file already in the process, here loaded through the library copy;
    // it never loads the fake itself.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        throw std::runtime_error("the fake extension is not loaded: " + file.string());
    }
    // The pointer stays usable after dlclose because the library copy still holds the fake
    // extension.
    auto fn = symbolOf<FakeExtensionAnswerFn>(handle, "fakeExtensionAnswer");
    dlclose(handle);  // drops only the reference taken here
    return fn;
}

FakeExtensionCall Installation::lastCallOf(const fs::path& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        throw std::runtime_error("the fake extension is not loaded: " + file.string());
    }
    auto fn = symbolOf<FakeExtensionLastCallFn>(handle, "fakeExtensionLastCall");
    FakeExtensionCall call;
    // The control runs before the reference is dropped; the string fields it fills still point
    // into the fake and hold only while it stays loaded.
    fn(&call);
    dlclose(handle);
    return call;
}

bool Installation::isLoaded(const fs::path& file) {
    // Takes and at once drops a reference, so asking does not change what stays loaded.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

std::string storedErrorText() {
    size_t size = 0;
    int32_t code = 0;
    // The first call passes no buffer to learn the size; a failed read or a size of 0 gives
    // "<unreadable>".
    if (ZRBReadError(&code, nullptr, &size) != 0 || size == 0) {
        return "<unreadable>";
    }
    std::string text(size, '\0');
    ZRBReadError(&code, text.data(), &size);
    // The size counts a terminating character, which is cut off: a text "abc" reports 4 and ends
    // as 3 characters.
    text.resize(size - 1);
    return text;
}

int32_t storedErrorCode() {
    size_t size = 0;
    int32_t code = 0;
    // Only the code is wanted; it starts at 0 and is returned as the read leaves it, whatever the
    // call returns.
    ZRBReadError(&code, nullptr, &size);
    return code;
}
