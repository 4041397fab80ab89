/* The entries of the kit's Python extension module (_zrb_311 / _zrb), in slot
 * order 1 to 17. Slots 2 to 17 take exactly the arguments of the ZRPyScript
 * export of the same name without the leading underscore. Every entry returns
 * 0 or more on success, else a negative code 0x800000nn whose text is in the
 * base library's error store. Entries take the interpreter lock themselves and
 * may be called from any thread; none lets an exception out.
 *
 * Handles (contexts and Python objects) are ZRBase handles: the caller
 * releases each one it received once, with ZRBReleaseReference (or the image
 * library's release operation). Wide strings are UTF-16, NUL-terminated. */
#ifndef ZRPYEXTENSION_H
#define ZRPYEXTENSION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZRPY_API __attribute__((visibility("default")))

/* UTF-16 code unit of the W entries and of type code 9. */
#ifdef __cplusplus
typedef char16_t ZRPYWChar;
#else
typedef uint16_t ZRPYWChar;
#endif

/* The discovered Python's version: major, minor, micro. */
typedef struct PythonVersion {
    int32_t major;
    int32_t minor;
    int32_t micro;
} PythonVersion;

/* Value type codes of _ZRPYSCreateObj and _ZRPYSObjToBuffer and their buffers. */
#define ZRPY_TYPE_TUPLE 2               /* creating: size = element count, data null */
#define ZRPY_TYPE_BOOL 4                /* 1 byte, 0 or 1 */
#define ZRPY_TYPE_WSTRING 9             /* UTF-16, size in bytes (incl. the zero when creating) */
#define ZRPY_TYPE_IMAGE 0x1000003       /* image handle, 8 bytes */
#define ZRPY_TYPE_STREAMIMAGE 0x1000004 /* image handle of a composite, 8 bytes */
#define ZRPY_TYPE_DEVICE 0x1000009      /* device handle, 8 bytes */
#define ZRPY_TYPE_STREAM 0x100000b      /* stream handle, 8 bytes */
#define ZRPY_TYPE_POINT 0x1000026       /* x, y: two doubles, 16 bytes */
#define ZRPY_TYPE_RECTLT 0x100002b      /* left, top, right, bottom: four doubles, 32 bytes */

#define ZRPY_ENTRY_COUNT 17

/* Slot 1: initialises the interpreter once for the process (later calls
 * return the same context; a new handle reference each time) and writes the
 * context handle to *context. */
ZRPY_API int32_t _ZRPYSCreateOrGetContext(const char* executable, const char* basePrefix,
                                          const char* prefix, const PythonVersion* version,
                                          void** context);
/* Slots 2, 3: an item of the context's global namespace, falling back to the
 * builtins (e.g. "__builtins__"). */
ZRPY_API int32_t _ZRPYSContextGetItem(void* context, const char* name, void** object);
ZRPY_API int32_t _ZRPYSContextGetItemW(void* context, const ZRPYWChar* name, void** object);
/* Slots 4, 5: appends a folder to sys.path. */
ZRPY_API int32_t _ZRPYSContextSysPathAppend(void* context, const char* path);
ZRPY_API int32_t _ZRPYSContextSysPathAppendW(void* context, const ZRPYWChar* path);
/* Slots 6, 7: evaluates code in the context's global namespace.
 * locals: an optional mapping object handle used as the local namespace (null:
 * the global namespace). result: null runs the code as statements; non-null
 * evaluates it as one expression and writes the resulting object. */
ZRPY_API int32_t _ZRPYSContextEval(void* context, const char* code, void* locals, void** result);
ZRPY_API int32_t _ZRPYSContextEvalW(void* context, const ZRPYWChar* code, void* locals,
                                    void** result);
/* Slots 8, 9: imports a module. */
ZRPY_API int32_t _ZRPYSContextImport(void* context, const char* name, void** module);
ZRPY_API int32_t _ZRPYSContextImportW(void* context, const ZRPYWChar* name, void** module);
/* Slots 10, 11: an attribute of an object. */
ZRPY_API int32_t _ZRPYSObjGetAttribute(void* object, const char* name, void** attribute);
ZRPY_API int32_t _ZRPYSObjGetAttributeW(void* object, const ZRPYWChar* name, void** attribute);
/* Slot 12: calls an object; args is a tuple object handle or null (no
 * arguments). */
ZRPY_API int32_t _ZRPYSObjRun(void* callable, void* args, void** result);
/* Slots 13 to 15: element count, element set and get by index. */
ZRPY_API int32_t _ZRPYSObjElementCount(void* object, size_t* count);
ZRPY_API int32_t _ZRPYSObjElementSet(void* container, size_t index, void* value);
ZRPY_API int32_t _ZRPYSObjElementGet(void* container, size_t index, void** element);
/* Slot 16: creates a Python object from a typed value (type codes above). */
ZRPY_API int32_t _ZRPYSCreateObj(void* context, int32_t type, const void* data, size_t size,
                                 void** object);
/* Slot 17: converts an object to a typed value. *type: in the requested code,
 * out the actual one. A null buffer writes the needed size to *size; with a
 * buffer, *size is its capacity in, the bytes written out. */
ZRPY_API int32_t _ZRPYSObjToBuffer(void* object, int32_t* type, void* buffer, size_t* size);

typedef int32_t (*ZRPYSCreateOrGetContextEntry)(const char*, const char*, const char*,
                                                const PythonVersion*, void**);
typedef int32_t (*ZRPYSContextGetItemEntry)(void*, const char*, void**);
typedef int32_t (*ZRPYSContextGetItemWEntry)(void*, const ZRPYWChar*, void**);
typedef int32_t (*ZRPYSContextSysPathAppendEntry)(void*, const char*);
typedef int32_t (*ZRPYSContextSysPathAppendWEntry)(void*, const ZRPYWChar*);
typedef int32_t (*ZRPYSContextEvalEntry)(void*, const char*, void*, void**);
typedef int32_t (*ZRPYSContextEvalWEntry)(void*, const ZRPYWChar*, void*, void**);
typedef int32_t (*ZRPYSContextImportEntry)(void*, const char*, void**);
typedef int32_t (*ZRPYSContextImportWEntry)(void*, const ZRPYWChar*, void**);
typedef int32_t (*ZRPYSObjGetAttributeEntry)(void*, const char*, void**);
typedef int32_t (*ZRPYSObjGetAttributeWEntry)(void*, const ZRPYWChar*, void**);
typedef int32_t (*ZRPYSObjRunEntry)(void*, void*, void**);
typedef int32_t (*ZRPYSObjElementCountEntry)(void*, size_t*);
typedef int32_t (*ZRPYSObjElementSetEntry)(void*, size_t, void*);
typedef int32_t (*ZRPYSObjElementGetEntry)(void*, size_t, void**);
typedef int32_t (*ZRPYSCreateObjEntry)(void*, int32_t, const void*, size_t, void**);
typedef int32_t (*ZRPYSObjToBufferEntry)(void*, int32_t*, void*, size_t*);

/* Entry names in slot order 1 to 17 (index 0 = slot 1). */
static const char* const ZRPY_ENTRY_NAMES[ZRPY_ENTRY_COUNT] = {"_ZRPYSCreateOrGetContext",
                                                               "_ZRPYSContextGetItem",
                                                               "_ZRPYSContextGetItemW",
                                                               "_ZRPYSContextSysPathAppend",
                                                               "_ZRPYSContextSysPathAppendW",
                                                               "_ZRPYSContextEval",
                                                               "_ZRPYSContextEvalW",
                                                               "_ZRPYSContextImport",
                                                               "_ZRPYSContextImportW",
                                                               "_ZRPYSObjGetAttribute",
                                                               "_ZRPYSObjGetAttributeW",
                                                               "_ZRPYSObjRun",
                                                               "_ZRPYSObjElementCount",
                                                               "_ZRPYSObjElementSet",
                                                               "_ZRPYSObjElementGet",
                                                               "_ZRPYSCreateObj",
                                                               "_ZRPYSObjToBuffer"};

#ifdef __cplusplus
}
#endif

#endif
