// Loads a Python runtime and the extension module the way ZRPyScript does:
// the runtime globally, then the module by path, then its 17 entries.
#pragma once

#include <string>

#include "ZRPyExtension.h"

namespace Contracts::Python::Test {

struct Runtime {
    PythonVersion version{};
    std::string executable;
    std::string basePrefix;
    std::string prefix;
    std::string library;  // the runtime's shared library
};

struct Entries {
    ZRPYSCreateOrGetContextEntry createOrGetContext;
    ZRPYSContextGetItemEntry getItem;
    ZRPYSContextGetItemWEntry getItemW;
    ZRPYSContextSysPathAppendEntry sysPathAppend;
    ZRPYSContextSysPathAppendWEntry sysPathAppendW;
    ZRPYSContextEvalEntry eval;
    ZRPYSContextEvalWEntry evalW;
    ZRPYSContextImportEntry import;
    ZRPYSContextImportWEntry importW;
    ZRPYSObjGetAttributeEntry getAttribute;
    ZRPYSObjGetAttributeWEntry getAttributeW;
    ZRPYSObjRunEntry run;
    ZRPYSObjElementCountEntry elementCount;
    ZRPYSObjElementSetEntry elementSet;
    ZRPYSObjElementGetEntry elementGet;
    ZRPYSCreateObjEntry createObj;
    ZRPYSObjToBufferEntry toBuffer;
};

// The Python chosen by ZRB_TEST_PYTHON: "3.N" (the newest 3.N of pyenv),
// "venv" (a new virtual environment of the active Python) or "active"/unset
// (the `python` on the search path). False, with the reason,
// when that Python is not installed.
bool findRuntime(Runtime& runtime, std::string& reason);

// Loads runtime and module once per process; throws std::runtime_error.
const Entries& loadEntries(const Runtime& runtime);

// Whether ZRB_TEST_PYTHON names a particular version (which may be missing)
// rather than the active Python (which must be there).
bool versionMayBeMissing();

}  // namespace Contracts::Python::Test
