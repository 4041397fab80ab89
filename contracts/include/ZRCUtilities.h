/* The kit's utility library: the installation directory and linear access
 * to an image plane. Both entries return non-zero on success; a failure
 * records its code and text in the calling thread's error store. */
/* Windows ordinals: 131 ZRCUtilitiesInstallationDirectory,
 * 4 ZRCUtilitiesLinearAccess. */
#ifndef ZRCUTILITIES_H
#define ZRCUTILITIES_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "ZRCImg.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRCUTILITIES_API __attribute__((visibility("default")))

/* The kit's installation directory, NUL-terminated, into a buffer of size
 * characters: the ZRB environment variable when set, else the folder the
 * kit's libraries were installed in (the parent of their "Applications"
 * folder). Fails when the buffer is too small. */
ZRCUTILITIES_API int32_t ZRCUtilitiesInstallationDirectory(wchar_t* buffer, size_t size);

/* Plane access: sample (x, y) lies at *base + x * *xinc + y * *yinc, the
 * increments being signed byte steps (negative for bottom-up rows). */
ZRCUTILITIES_API int32_t ZRCUtilitiesLinearAccess(ZRCImgHandle image, int32_t plane, void** base,
                                                  ptrdiff_t* xinc, ptrdiff_t* yinc);

#ifdef __cplusplus
}
#endif

#endif
