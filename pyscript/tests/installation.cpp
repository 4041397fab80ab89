/*
 * Builds a scratch kit installation for the loading tests and loads its copy of the library. The
 * constructor lays out the folders, copies ZRPYS_LIBRARY into Applications and points PATH at a
 * bin folder holding a shell-script python whose output the tests set and whose run count and
 * received program they read. The pyenv helpers write the version file and copy the fake runtime
 * and extension into place, and api() opens the copy once and binds its 17 exports into api_. The
 * static controls reach a fake extension only while something else keeps it loaded, through a
 * reference taken with RTLD_NOLOAD.
 */
#include "installation.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>

#include "test_support/files.h"

namespace Zrb::PyScript::Test {
namespace {

// Wraps text in single quotes for /bin/sh and turns each ' into '\'' (close, escaped quote,
// reopen); for example it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Throws with the symbol's name instead of returning null, so a missing export fails the test at
// once and says which one.
template <class Fn>
Fn symbolOf(void* library, const char* name) {
    void* address = dlsym(library, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("missing symbol ") + name);
    }
    return reinterpret_cast<Fn>(address);
}

template <class Fn>
void bind(void* library, Fn& fn, const char* name) {
    fn = symbolOf<Fn>(library, name);
}

// A reference of its own to a library that is loaded already, empty when
// it is not; dropping it leaves the library as loaded as it was.
LibraryRef loadedLibrary(const fs::path& file) {
    // RTLD_NOLOAD never loads: dlopen returns null for a file not in the process and otherwise a
    // new reference, which LibraryRef drops through dlclose.
    return LibraryRef(dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

// Stays valid after the reference is dropped: the loaded copy keeps the
// fake extension loaded.
template <class Fn>
Fn fakeControl(const fs::path& file, const char* name) {
    const LibraryRef reference = loadedLibrary(file);
    if (!reference) {
        throw std::runtime_error("the fake extension is not loaded: " + file.string());
    }
    return symbolOf<Fn>(reference.get(), name);
}

}  // namespace

// dlclose drops one reference; the library goes, running its destructors, only when its count
// reaches zero.
void CloseLibrary::operator()(void* library) const {
    dlclose(library);
}

Installation::Installation()
    : folder_("zrpys-inst"),
      // The fake is the only `python` the shell can find.
      path_("PATH", (folder_ / "bin").string()),
      pyenvRoot_("PYENV_ROOT", std::nullopt) {
    // Applications must exist before copy_file, which creates no parent folders, and bin before
    // the fake python is written.
    fs::create_directories(applications());
    fs::copy_file(ZRPYS_LIBRARY, libraryCopy());
    fs::create_directories(root() / "bin");
    // An empty output makes discovery fail until a test sets one, as the discovery tests expect.
    setPythonOutput("");
}

void Installation::setPythonOutput(const std::string& output) {
    // Only shell built-ins: PATH holds nothing else.
    const fs::path script = root() / "bin" / "python";
    const std::string runs = shellQuoted((root() / "python-runs").string());
    const std::string program = shellQuoted((root() / "python-program").string());
    // Each run appends a line to python-runs, keeps its second argument in python-program and
    // prints the output exactly; setPythonOutput("x") makes python print x with no newline.
    TestSupport::writeFile(script,
                           "#!/bin/sh\n"
                           "echo run >> " +
                               runs + "\n" + "printf '%s' \"$2\" > " + program + "\n" +
                               "printf '%s' " + shellQuoted(output) + "\n");
    // owner_all replaces the mode with read, write and execute for the owner, which the shell
    // needs to run the script.
    fs::permissions(script, fs::perms::owner_all);
}

void Installation::setPythonVersion(int major, int minor, int micro) {
    // The four lines queryProgram asks for, in its order: prefix, base prefix, executable and the
    // three numbers; (3, 11, 7) ends with the line "3 11 7".
    setPythonOutput((root() / "venv").string() + "\n" + (root() / "base prefix").string() + "\n" +
                    (root() / "venv" / "bin" / "python").string() + "\n" + std::to_string(major) +
                    " " + std::to_string(minor) + " " + std::to_string(micro) + "\n");
}

int Installation::pythonRuns() const {
    const fs::path file = root() / "python-runs";
    // No file means python never ran.
    if (!fs::exists(file)) {
        return 0;
    }
    const std::string runs = TestSupport::readFile(file);
    // Each run adds one line, so counting newlines counts runs.
    return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
}

std::string Installation::pythonProgram() const {
    return TestSupport::readFile(root() / "python-program");
}

void Installation::usePyenvRoot() {
    fs::create_directories(pyenvRoot());
    // pyenvRoot_ restores the variable.
    setenv("PYENV_ROOT", pyenvRoot().c_str(), 1);
}

void Installation::usePyenv(const std::string& content) {
    TestSupport::writeFile(pyenvRoot() / "version", content);
    usePyenvRoot();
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

ActivePython Installation::activatePython(int minor, int micro, const std::string& extensionFile,
                                          const char* fakeFile) {
    // For example minor 11 and micro 7 give version 3.11.7, a version file holding "3.11.7\n" and
    // the runtime pyenv/versions/3.11.7/lib/libpython3.11.so.1.0.
    const std::string minorVersion = "3." + std::to_string(minor);
    const std::string version = minorVersion + "." + std::to_string(micro);
    setPythonVersion(3, minor, micro);
    usePyenv(version + "\n");
    return {addRuntime(version, "lib/libpython" + minorVersion + ".so.1.0"),
            addExtension(fakeFile, extensionFile)};
}

fs::path Installation::libraryCopy() const {
    return applications() / fs::path(ZRPYS_LIBRARY).filename();
}

const PyScriptApi& Installation::api(const fs::path& link) {
    // Loads once: a later call returns the same table even when given another link.
    if (library_) {
        return api_;
    }
    const fs::path file = link.empty() ? libraryCopy() : link;
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps this copy's symbols out of
    // later global lookups.
    library_.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library_) {
        throw std::runtime_error(std::string("cannot load the library copy: ") + dlerror());
    }
    void* const library = library_.get();
    bind(library, api_.createOrGetContext, "ZRPYSCreateOrGetContext");
    bind(library, api_.contextGetItem, "ZRPYSContextGetItem");
    bind(library, api_.contextGetItemW, "ZRPYSContextGetItemW");
    bind(library, api_.contextSysPathAppend, "ZRPYSContextSysPathAppend");
    bind(library, api_.contextSysPathAppendW, "ZRPYSContextSysPathAppendW");
    bind(library, api_.contextEval, "ZRPYSContextEval");
    bind(library, api_.contextEvalW, "ZRPYSContextEvalW");
    bind(library, api_.contextImport, "ZRPYSContextImport");
    bind(library, api_.contextImportW, "ZRPYSContextImportW");
    bind(library, api_.objGetAttribute, "ZRPYSObjGetAttribute");
    bind(library, api_.objGetAttributeW, "ZRPYSObjGetAttributeW");
    bind(library, api_.objRun, "ZRPYSObjRun");
    bind(library, api_.objElementCount, "ZRPYSObjElementCount");
    bind(library, api_.objElementSet, "ZRPYSObjElementSet");
    bind(library, api_.objElementGet, "ZRPYSObjElementGet");
    bind(library, api_.createObj, "ZRPYSCreateObj");
    bind(library, api_.objToBuffer, "ZRPYSObjToBuffer");
    return api_;
}

FakeExtensionAnswerFn Installation::answerOf(const fs::path& file) {
    return fakeControl<FakeExtensionAnswerFn>(file, "fakeExtensionAnswer");
}

FakeExtensionCall Installation::lastCallOf(const fs::path& file) {
    FakeExtensionCall call;
    // The string fields of the returned record point into the fake extension's own storage, so
    // they hold only while it stays loaded.
    fakeControl<FakeExtensionLastCallFn>(file, "fakeExtensionLastCall")(&call);
    return call;
}

bool Installation::isLoaded(const fs::path& file) {
    // The probe reference is dropped at once, so asking leaves the load count as it was.
    return loadedLibrary(file) != nullptr;
}

}  // namespace Zrb::PyScript::Test
