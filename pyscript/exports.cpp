// The exported functions: each runs behind the one exception-to-code
// conversion, so no error crosses the boundary.
#include "ZRPyScript.h"
#include "extension_result.h"
#include "extension_table.h"
#include "pyenv.h"
#include "python_environment.h"
#include "zrbBase/export_guard.h"

using Zrb::PyScript::checkExtensionResult;
using Zrb::PyScript::extensionTable;

namespace {

// Calls one entry of the extension table with the export's own arguments.
template <auto Entry, class... Args>
int32_t forward(Args... args) noexcept {
    // The lambda captures the arguments by reference and calls the chosen member of the table.
    // Building the table on first use can throw, and a negative entry result throws; guarded turns
    // both into a code. A positive result is dropped by checkExtensionResult and does not reach
    // the caller.
    return zrbBase::guarded([&] { checkExtensionResult((extensionTable().*Entry)(args...)); });
}

}  // namespace

extern "C" {

// The steps must run in this order: pyenv is activated before discovery so that the query finds
// the pyenv Python, and the table is loaded only after that, for the Python that was discovered.
// The activation runs on every call, even when the context already exists.
int32_t ZRPYSCreateOrGetContext(PythonVersion* version, void** context) {
    return zrbBase::guarded([&] {
        Zrb::PyScript::activatePyenv();
        const Zrb::PyScript::PythonEnvironment environment = Zrb::PyScript::pythonEnvironment();
        const Zrb::PyScript::ExtensionTable& table = extensionTable();
        // The entry writes into this local copy. The caller's version is assigned only after
        // checkExtensionResult returns, so a failed call leaves it untouched.
        PythonVersion discovered = environment.version;
        checkExtensionResult(
            table.createOrGetContext(environment.executable.c_str(), environment.basePrefix.c_str(),
                                     environment.prefix.c_str(), &discovered, context));
        // A caller that does not want the version passes null.
        if (version != nullptr) {
            *version = discovered;
        }
    });
}

int32_t ZRPYSContextGetItem(void* context, const char* name, void** object) {
    // The template argument selects the table member, and the export's own parameter types are
    // deduced and passed unchanged, so they must match that entry's signature. The exports below
    // follow the same pattern.
    return forward<&Zrb::PyScript::ExtensionTable::contextGetItem>(context, name, object);
}

int32_t ZRPYSContextGetItemW(void* context, const ZRPYWChar* name, void** object) {
    // Wide strings are passed through as ZRPYWChar pointers with no conversion.
    return forward<&Zrb::PyScript::ExtensionTable::contextGetItemW>(context, name, object);
}

int32_t ZRPYSContextSysPathAppend(void* context, const char* path) {
    return forward<&Zrb::PyScript::ExtensionTable::contextSysPathAppend>(context, path);
}

int32_t ZRPYSContextSysPathAppendW(void* context, const ZRPYWChar* path) {
    return forward<&Zrb::PyScript::ExtensionTable::contextSysPathAppendW>(context, path);
}

int32_t ZRPYSContextEval(void* context, const char* code, void* locals, void** result) {
    return forward<&Zrb::PyScript::ExtensionTable::contextEval>(context, code, locals, result);
}

int32_t ZRPYSContextEvalW(void* context, const ZRPYWChar* code, void* locals, void** result) {
    return forward<&Zrb::PyScript::ExtensionTable::contextEvalW>(context, code, locals, result);
}

int32_t ZRPYSContextImport(void* context, const char* name, void** module) {
    return forward<&Zrb::PyScript::ExtensionTable::contextImport>(context, name, module);
}

int32_t ZRPYSContextImportW(void* context, const ZRPYWChar* name, void** module) {
    return forward<&Zrb::PyScript::ExtensionTable::contextImportW>(context, name, module);
}

int32_t ZRPYSObjGetAttribute(void* object, const char* name, void** attribute) {
    return forward<&Zrb::PyScript::ExtensionTable::objGetAttribute>(object, name, attribute);
}

int32_t ZRPYSObjGetAttributeW(void* object, const ZRPYWChar* name, void** attribute) {
    return forward<&Zrb::PyScript::ExtensionTable::objGetAttributeW>(object, name, attribute);
}

int32_t ZRPYSObjRun(void* callable, void* args, void** result) {
    return forward<&Zrb::PyScript::ExtensionTable::objRun>(callable, args, result);
}

int32_t ZRPYSObjElementCount(void* object, size_t* count) {
    return forward<&Zrb::PyScript::ExtensionTable::objElementCount>(object, count);
}

int32_t ZRPYSObjElementSet(void* container, size_t index, void* value) {
    return forward<&Zrb::PyScript::ExtensionTable::objElementSet>(container, index, value);
}

int32_t ZRPYSObjElementGet(void* container, size_t index, void** element) {
    return forward<&Zrb::PyScript::ExtensionTable::objElementGet>(container, index, element);
}

int32_t ZRPYSCreateObj(void* context, int32_t type, const void* data, size_t size, void** object) {
    // How data and size are read for each type code is left entirely to the extension's entry.
    return forward<&Zrb::PyScript::ExtensionTable::createObj>(context, type, data, size, object);
}

int32_t ZRPYSObjToBuffer(void* object, int32_t* type, void* buffer, size_t* size) {
    return forward<&Zrb::PyScript::ExtensionTable::objToBuffer>(object, type, buffer, size);
}

}  // extern "C"
