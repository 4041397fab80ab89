// The kit's Python extension module, loaded once, and its 17 entries.
#pragma once

#include <filesystem>

#include "ZRPyExtension.h"
#include "platform/shared_library.h"
#include "python_environment.h"

namespace Zrb::PyScript {

struct ExtensionTable {
    SharedLibrary module;
    ZRPYSCreateOrGetContextEntry createOrGetContext = nullptr;
    ZRPYSContextGetItemEntry contextGetItem = nullptr;
    ZRPYSContextGetItemWEntry contextGetItemW = nullptr;
    ZRPYSContextSysPathAppendEntry contextSysPathAppend = nullptr;
    ZRPYSContextSysPathAppendWEntry contextSysPathAppendW = nullptr;
    ZRPYSContextEvalEntry contextEval = nullptr;
    ZRPYSContextEvalWEntry contextEvalW = nullptr;
    ZRPYSContextImportEntry contextImport = nullptr;
    ZRPYSContextImportWEntry contextImportW = nullptr;
    ZRPYSObjGetAttributeEntry objGetAttribute = nullptr;
    ZRPYSObjGetAttributeWEntry objGetAttributeW = nullptr;
    ZRPYSObjRunEntry objRun = nullptr;
    ZRPYSObjElementCountEntry objElementCount = nullptr;
    ZRPYSObjElementSetEntry objElementSet = nullptr;
    ZRPYSObjElementGetEntry objElementGet = nullptr;
    ZRPYSCreateObjEntry createObj = nullptr;
    ZRPYSObjToBufferEntry objToBuffer = nullptr;
};

// folder/Lib/Python/zrb/<the module file for Python 3.<minor>>.
std::filesystem::path extensionModulePath(const std::filesystem::path& folder, int minor);

// Loads the module file and binds all 17 entries; the module is unloaded
// again when one is missing.
ExtensionTable loadExtensionTable(const std::filesystem::path& file);

// Loads the runtime library of Python 3.<minor> with its symbols global, so
// the extension module finds them.
SharedLibrary loadPythonRuntime(int minor);

// The table built on first use beside this library's file, for the
// discovered Python, after loading that Python's runtime library. Kept for
// the process; a failed step is repeated on the next call (process_state.cpp).
const ExtensionTable& extensionTable();

}  // namespace Zrb::PyScript
