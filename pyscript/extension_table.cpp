/*
 * Opens the extension module file and resolves each of its entry points into an ExtensionTable,
 * and loads the Python runtime library from a list of candidate names. Every failure throws
 * std::runtime_error naming the file or the symbol, so a table that is returned has no null entry.
 */
#include "extension_table.h"

#include <stdexcept>
#include <string>

#include "platform/library_search.h"
#include "platform/python_files.h"
#include "zrbBase/exception.h"

namespace Zrb::PyScript {

namespace {

// Throwing here unwinds loadExtensionTable, which destroys the local table and the module it
// holds, so a table with some entries bound and others not is never returned.
template <class Entry>
void bind(const SharedLibrary& module, const char* name, Entry& entry) {
    void* address = module.symbol(name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("failed to load symbol: ") + name);
    }
    entry = reinterpret_cast<Entry>(address);
}

}  // namespace

std::filesystem::path extensionModulePath(const std::filesystem::path& folder, int minor) {
    return folder / "Lib" / "Python" / "zrb" / extensionFileName(minor);
}

ExtensionTable loadExtensionTable(const std::filesystem::path& file) {
    ExtensionTable table;
    table.module = SharedLibrary::open(file.string(), false);
    // SharedLibrary's boolean test is what reports a failed open; the file path goes into the
    // message.
    if (!table.module) {
        throw std::runtime_error("failed to load module " + file.string());
    }
    const SharedLibrary& m = table.module;
    // Each index must match the field it is bound to, in the order ZRPY_ENTRY_NAMES lists them;
    // for example names[12] must be the element-count entry, since it fills objElementCount.
    const char* const* names = ZRPY_ENTRY_NAMES;
    bind(m, names[0], table.createOrGetContext);
    bind(m, names[1], table.contextGetItem);
    bind(m, names[2], table.contextGetItemW);
    bind(m, names[3], table.contextSysPathAppend);
    bind(m, names[4], table.contextSysPathAppendW);
    bind(m, names[5], table.contextEval);
    bind(m, names[6], table.contextEvalW);
    bind(m, names[7], table.contextImport);
    bind(m, names[8], table.contextImportW);
    bind(m, names[9], table.objGetAttribute);
    bind(m, names[10], table.objGetAttributeW);
    bind(m, names[11], table.objRun);
    bind(m, names[12], table.objElementCount);
    bind(m, names[13], table.objElementSet);
    bind(m, names[14], table.objElementGet);
    bind(m, names[15], table.createObj);
    bind(m, names[16], table.objToBuffer);
    return table;
}

SharedLibrary loadPythonRuntime(int minor) {
    const std::vector<std::string> names = pythonRuntimeNames(minor);
    SharedLibrary runtime = loadLibraryByName(names);
    if (!runtime) {
        // The message names only the first candidate, although every name in the list was tried.
        throw std::runtime_error("failed to load module " + names.front());
    }
    return runtime;
}

}  // namespace Zrb::PyScript
