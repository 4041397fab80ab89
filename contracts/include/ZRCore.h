/* The kit's core library: the calling thread's last error as wide text and
 * the composite test. */
/* Windows ordinals: 49 ZRCoreGetLastError, 11 ZRCoreIsComposite. */
#ifndef ZRCORE_H
#define ZRCORE_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "ZRBase.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRCORE_API __attribute__((visibility("default")))

/* Returns the last error's code (0: none recorded). With a null buffer
 * writes the text length in characters, with the terminating NUL, to
 * *length; with a buffer of *length characters copies the text (cut short
 * and NUL-terminated when the buffer is too small). */
ZRCORE_API int32_t ZRCoreGetLastError(wchar_t* buffer, size_t* length);

/* Forgets the calling thread's last error. */
ZRCORE_API void ZRCoreClearLastError(void);

/* Non-zero when the object is a composite (a buffer a stream delivered). */
ZRCORE_API int32_t ZRCoreIsComposite(ZRBHandle object);

#ifdef __cplusplus
}
#endif

#endif
