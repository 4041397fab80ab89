/* The kit's parameter library: nodes of a node map (the handles that the
 * driver's node-map lookup returns), their types and values.
 *
 * Status entries return 0 on success and a negative error code on failure,
 * with the text in the calling thread's error store. Texts use the two-call
 * pattern: a null buffer gets the length (with the terminating NUL) in
 * *size, then a buffer of that size gets the text. Node and node-map handles
 * are kit objects: release them with ZRCImgRelease. */
/* Windows ordinals: 20 ZRGenApiNodeCount, 21 ZRGenApiNodeName,
 * 204 ZRGenApiGetNode, 51 ZRGenApiNodeType, 53 ZRGenApiNodeInfoInteger,
 * 85 ZRGenApiRegisterUpdateHandler, 86 ZRGenApiUnregisterUpdateHandler,
 * 62 ZRGenApiGetInteger, 223 ZRGenApiToString, 224 ZRGenApiFromString. */
#ifndef ZRGENAPI_H
#define ZRGENAPI_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "ZRBase.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRGENAPI_API __attribute__((visibility("default")))

/* Node types. Any other value is a plain node (a register when information
 * item 15 is above 0). */
#define ZRGENAPI_NODE_BOOLEAN 1
#define ZRGENAPI_NODE_CATEGORY 2
#define ZRGENAPI_NODE_COMMAND 3
#define ZRGENAPI_NODE_ENUMERATION 4
#define ZRGENAPI_NODE_ENUMENTRY 5
#define ZRGENAPI_NODE_FLOAT 6
#define ZRGENAPI_NODE_INTEGER 7
#define ZRGENAPI_NODE_STRING 8
#define ZRGENAPI_NODE_PORT 9
#define ZRGENAPI_NODE_REGISTER 10

/* The information item whose value above 0 marks a register-backed node. */
#define ZRGENAPI_INFO_REGISTER_LENGTH 15

typedef void (*ZRGenApiUpdateCallback)(void* context, const char* nodeName);

/* Node names of a map, by index. */
ZRGENAPI_API int32_t ZRGenApiNodeCount(ZRBHandle nodeMap, size_t* count);
ZRGENAPI_API int32_t ZRGenApiNodeName(ZRBHandle nodeMap, size_t index, char* buffer, size_t* size);

/* A new handle of the node of that exact name. */
ZRGENAPI_API int32_t ZRGenApiGetNode(ZRBHandle nodeMap, const char* name, ZRBHandle* node);
ZRGENAPI_API int32_t ZRGenApiNodeType(ZRBHandle node, int32_t* type);
/* Integer information items; only item 15 exists. */
ZRGENAPI_API int32_t ZRGenApiNodeInfoInteger(ZRBHandle node, int32_t item, int64_t* value);

/* The callback runs after each change of the node's value, on the thread
 * that changed it; none runs after unregistering returns. */
ZRGENAPI_API int32_t ZRGenApiRegisterUpdateHandler(ZRBHandle node, ZRGenApiUpdateCallback callback,
                                                   void* context, uint64_t* cookie);
ZRGENAPI_API int32_t ZRGenApiUnregisterUpdateHandler(ZRBHandle node, uint64_t cookie);

/* Typed values. Integer reads also serve booleans, enumerations (entry
 * index) and enumeration entries; float reads also serve integers. */
ZRGENAPI_API int32_t ZRGenApiGetInteger(ZRBHandle node, int64_t* value);
ZRGENAPI_API int32_t ZRGenApiSetInteger(ZRBHandle node, int64_t value);
ZRGENAPI_API int32_t ZRGenApiGetFloat(ZRBHandle node, double* value);
ZRGENAPI_API int32_t ZRGenApiSetFloat(ZRBHandle node, double value);
ZRGENAPI_API int32_t ZRGenApiGetBoolean(ZRBHandle node, int32_t* value);
ZRGENAPI_API int32_t ZRGenApiSetBoolean(ZRBHandle node, int32_t value);
ZRGENAPI_API int32_t ZRGenApiExecute(ZRBHandle node);

/* The value as text (wide, two-call pattern) and set from text. */
ZRGENAPI_API int32_t ZRGenApiToString(ZRBHandle node, wchar_t* buffer, size_t* length);
ZRGENAPI_API int32_t ZRGenApiFromString(ZRBHandle node, const wchar_t* text);

/* Building maps (for tests and for hosts that publish parameters): an empty
 * map, and nodes added to it. An enumeration gets its entries with
 * ZRGenApiAddEnumEntry (node "EnumEntry_<enumeration>_<symbol>"). */
ZRGENAPI_API int32_t ZRGenApiCreateNodeMap(const char* name, ZRBHandle* nodeMap);
ZRGENAPI_API int32_t ZRGenApiAddNode(ZRBHandle nodeMap, const char* name, int32_t type,
                                     int64_t info15, const wchar_t* value);
ZRGENAPI_API int32_t ZRGenApiAddEnumEntry(ZRBHandle nodeMap, const char* enumeration,
                                          const wchar_t* symbol);

#ifdef __cplusplus
}
#endif

#endif
