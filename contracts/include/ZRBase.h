/* The kit's base library: handles, reference counting and the per-thread
 * error store. Every kit object (images, devices, streams, Python values,
 * filters) is a handle of this library. */
#ifndef ZRBASE_H
#define ZRBASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZRB_API __attribute__((visibility("default")))

typedef void* ZRBHandle;
typedef uintptr_t ZRBTypeId; /* 0 is never a valid type identifier */

/* Result codes the base library itself returns. */
#define ZRB_OK 0
#define ZRB_E_FAIL ((int32_t)0x80000001)
#define ZRB_E_INVALIDARG ((int32_t)0x80000002)
#define ZRB_E_OUTOFMEMORY ((int32_t)0x80000005)
#define ZRB_E_HANDLE ((int32_t)0x8000001D)
#define ZRB_E_NOINTERFACE ((int32_t)0x80000004)

/* Registers a handle type by name; the same name always yields the same
 * identifier. Returns 0 for a null or empty name. */
ZRB_API ZRBTypeId ZRBRegisterType(const char* name);

/* Allocates a zeroed object block of blockSize bytes (aligned for any type)
 * and a handle owning it with one reference. Returns 0 on failure, else the
 * handle, and writes the block address. */
ZRB_API ZRBHandle ZRBAllocateObject(size_t blockSize, void** block);

/* Attaches an object (a ZRB::IDisposableType*) to a handle. The object is
 * disposed through its dispose slot at the last release. Negative on failure:
 * ZRB_E_HANDLE for an unknown handle, ZRB_E_INVALIDARG for a null object or a
 * handle that already has one. */
ZRB_API int32_t ZRBAttachObject(ZRBHandle handle, void* object);

/* Adds a reference. Not negative = added (the new count). */
ZRB_API int32_t ZRBAddReference(ZRBHandle handle);

/* Releases a reference; the last release disposes the object and frees the
 * block. Returns the remaining count, or negative for an unknown handle. */
ZRB_API int32_t ZRBReleaseReference(ZRBHandle handle);

/* Looks up the object answering a type identifier through the object's
 * interface list. Not negative = *object written. */
ZRB_API int32_t ZRBQueryInterface(ZRBHandle handle, ZRBTypeId type, void** object);

/* Records an error for the calling thread. Returns 0, meaning the caller
 * returns its own code; a non-zero result is to be passed on instead. */
ZRB_API int32_t ZRBRecordError(int32_t code, const char* text);

/* Reads the calling thread's last recorded error. With a null buffer writes
 * the size needed (text plus terminating NUL) to *size. With a buffer of
 * *size bytes copies the text (truncated and NUL-terminated when short, and
 * then returns ZRB_E_INVALIDARG with the needed size in *size). *code gets
 * the recorded code (0 when none). */
ZRB_API int32_t ZRBReadError(int32_t* code, char* buffer, size_t* size);

/* Clears the calling thread's error store. */
ZRB_API void ZRBClearError(void);

/* Number of live handles; lets tests show that nothing was left behind. */
ZRB_API size_t ZRBLiveHandleCount(void);

#ifdef __cplusplus
}
#endif

#endif
