/*
 * Prepares Python to import a workspace script afresh and can undo that. The constructor passes
 * the folders of earlier kept workspaces, the script's folder and its file to a Python prepare
 * function, which takes those folders off sys.path, drops modules loaded from them and the
 * script's cached bytecode, and returns a restore function. The destructor calls restore unless
 * Keep was called, and Keep records this folder as the one earlier folder for the next import.
 */
#include "workspace_import.h"

#include <mutex>
#include <vector>

namespace Quillbay {

namespace {

// A function prepare(folder, script, earlier) that does the work in Python
// and returns the function that undoes it.
const char16_t* const kPrepare =
    uR"py((lambda namespace: (exec('''
def prepare(folder, script, earlier):
    import importlib, importlib.util, os, sys

    def real(path):
        return os.path.normcase(os.path.realpath(path))

    roots = [real(root) for root in (*earlier, folder)]

    def inside(path):
        if not isinstance(path, str) or not os.path.isabs(path):
            return False
        path = real(path)
        return any(path == root or path.startswith(root.rstrip(os.sep) + os.sep)
                   for root in roots)

    def from_workspace(module):
        # Built-in and frozen modules name no file ("built-in", "frozen").
        module_spec = getattr(module, "__spec__", None)
        if module_spec is not None and module_spec.has_location:
            return inside(module_spec.origin)
        return inside(getattr(module, "__file__", None))

    def workspace_modules():
        return {name: module for name, module in list(sys.modules.items())
                if module is not None and from_workspace(module)}

    saved_path = list(sys.path)
    sys.path[:] = [entry for entry in sys.path
                   if not (isinstance(entry, str) and entry and real(entry) in roots)]
    forgotten = workspace_modules()
    for name in forgotten:
        del sys.modules[name]
    importlib.invalidate_caches()
    try:
        os.remove(importlib.util.cache_from_source(script))
    except (OSError, ValueError, NotImplementedError):
        pass

    def restore():
        sys.path[:] = saved_path
        for name in workspace_modules():
            del sys.modules[name]
        sys.modules.update(forgotten)
        importlib.invalidate_caches()

    return restore
''', namespace), namespace["prepare"])[1])({}))py";

// The folders of the workspaces whose scripts this process loaded and
// which are still on Python's module search path: since each load takes
// the earlier ones off, at most one.
struct WorkspaceFolders {
    // Guards folders, which imports on any thread read and Keep replaces.
    std::mutex mutex;
    std::vector<std::u16string> folders;
};

// A function-local static, built on first use.
WorkspaceFolders& Appended() {
    static WorkspaceFolders appended;
    return appended;
}

}  // namespace

WorkspaceImport::WorkspaceImport(const PythonCalls& python, const std::filesystem::path& script)
    : python_(python), folder_(script.parent_path().u16string()) {
    std::vector<PythonCalls::Object> earlier;
    {
        // The folders are copied into Python strings under the lock, and the lock is let go before
        // prepare runs.
        WorkspaceFolders& appended = Appended();
        std::lock_guard lock(appended.mutex);
        for (const std::u16string& folder : appended.folders) {
            earlier.push_back(python.Text(folder));
        }
    }
    // Pointers are taken only after earlier has stopped growing, so no reallocation can move the
    // objects they point to.
    std::vector<const PythonCalls::Object*> elements;
    for (const auto& folder : earlier) {
        elements.push_back(&folder);
    }
    const PythonCalls::Object earlierTuple = python.Tuple(elements);
    const PythonCalls::Object folder = python.Text(folder_);
    const PythonCalls::Object file = python.Text(script.u16string());
    const PythonCalls::Object arguments = python.Tuple({&folder, &file, &earlierTuple});
    // Evaluating kPrepare yields the prepare function, which runs now; restore_ keeps the function
    // it returns for the destructor.
    restore_ = python.Call(python.Evaluate(kPrepare), &arguments);
}

WorkspaceImport::~WorkspaceImport() {
    // A kept import belongs to the script in use, so its changes stay.
    if (kept_) {
        return;
    }
    try {
        python_.Call(restore_);
    } catch (...) {
        // The load has failed already; its own error is the one to report.
    }
}

void WorkspaceImport::Keep() {
    kept_ = true;
    WorkspaceFolders& appended = Appended();
    std::lock_guard lock(appended.mutex);
    // assign(1, ...) replaces the list, so the next import treats only this folder as earlier.
    appended.folders.assign(1, folder_);
}

}  // namespace Quillbay
