/* Runs Python objects for a host program that does not link Python: finds
 * the active Python, loads its runtime and the kit's extension module that
 * matches it, and forwards each call to that module.
 *
 * Every function returns 0 on success, else an error code 0x800000nn whose
 * text is in the base library's error store (ZRBReadError). Contexts and
 * objects are base-library handles made by the extension module; release
 * each one received once. The value type codes and buffer layouts are those
 * of ZRPyExtension.h. */
#ifndef ZRPYSCRIPT_H
#define ZRPYSCRIPT_H

#include <stddef.h>
#include <stdint.h>

#include "ZRPyExtension.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRPYS_API __attribute__((visibility("default")))

/* Creates the Python context, or returns the existing one, and writes the
 * version of the Python in use. Runs the pyenv step each time. */
ZRPYS_API int32_t ZRPYSCreateOrGetContext(PythonVersion* version, void** context);

ZRPYS_API int32_t ZRPYSContextGetItem(void* context, const char* name, void** object);
ZRPYS_API int32_t ZRPYSContextGetItemW(void* context, const ZRPYWChar* name, void** object);
ZRPYS_API int32_t ZRPYSContextSysPathAppend(void* context, const char* path);
ZRPYS_API int32_t ZRPYSContextSysPathAppendW(void* context, const ZRPYWChar* path);
ZRPYS_API int32_t ZRPYSContextEval(void* context, const char* code, void* locals, void** result);
ZRPYS_API int32_t ZRPYSContextEvalW(void* context, const ZRPYWChar* code, void* locals,
                                    void** result);
ZRPYS_API int32_t ZRPYSContextImport(void* context, const char* name, void** module);
ZRPYS_API int32_t ZRPYSContextImportW(void* context, const ZRPYWChar* name, void** module);
ZRPYS_API int32_t ZRPYSObjGetAttribute(void* object, const char* name, void** attribute);
ZRPYS_API int32_t ZRPYSObjGetAttributeW(void* object, const ZRPYWChar* name, void** attribute);
ZRPYS_API int32_t ZRPYSObjRun(void* callable, void* args, void** result);
ZRPYS_API int32_t ZRPYSObjElementCount(void* object, size_t* count);
ZRPYS_API int32_t ZRPYSObjElementSet(void* container, size_t index, void* value);
ZRPYS_API int32_t ZRPYSObjElementGet(void* container, size_t index, void** element);
ZRPYS_API int32_t ZRPYSCreateObj(void* context, int32_t type, const void* data, size_t size,
                                 void** object);
ZRPYS_API int32_t ZRPYSObjToBuffer(void* object, int32_t* type, void* buffer, size_t* size);

#ifdef __cplusplus
}
#endif

#endif
