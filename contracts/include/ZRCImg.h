/* The kit's image library: images of 1 to 4 planes held behind ZRBase
 * handles, their geometry and pixel access, resampled copies, and the
 * object share/release operations that accept any kit handle.
 *
 * Conventions: an entry documented as "status" returns 0 on success and a
 * negative error code (0x800000nn) on failure; an entry documented as
 * "bool" returns non-zero on success. Every failure records its code and
 * text in the calling thread's error store (ZRBReadError, ZRCoreGetLastError). */
/* Windows ordinals of the entries (Linux binds by name): 76 ZRCImgWidth,
 * 75 ZRCImgHeight, 77 ZRCImgPlaneCount, 90 ZRCImgPlaneDataType,
 * 605 ZRCImgBitsPerPixel, 85 ZRCImgIsImage, 2 ZRCImgGetImageVPA,
 * 3 ZRCImgCreateImageMap, 80 ZRCImgShare, 82 ZRCImgRelease,
 * 205 ZRCImgReportError. */
#ifndef ZRCIMG_H
#define ZRCIMG_H

#include <stddef.h>
#include <stdint.h>

#include "ZRBase.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRCIMG_API __attribute__((visibility("default")))

/* Any kit object: image, composite, device, stream, node map, Python value,
 * filter. */
typedef void* ZRCImgHandle;

/* A data type is its bits per sample in the low byte plus flags. */
#define ZRCIMG_DT_BITS_MASK 0xFFu
#define ZRCIMG_DT_SIGNED 0x100u
#define ZRCIMG_DT_FLOAT 0x200u

#define ZRCIMG_DT_UINT8 8u
#define ZRCIMG_DT_UINT16 16u
#define ZRCIMG_DT_UINT32 32u
#define ZRCIMG_DT_INT8 (ZRCIMG_DT_SIGNED | 8u)
#define ZRCIMG_DT_INT16 (ZRCIMG_DT_SIGNED | 16u)
#define ZRCIMG_DT_INT32 (ZRCIMG_DT_SIGNED | 32u)
#define ZRCIMG_DT_FLOAT32 (ZRCIMG_DT_FLOAT | 32u)
#define ZRCIMG_DT_FLOAT64 (ZRCIMG_DT_FLOAT | 64u)

/* Storage layout flags. Planar: each plane one block of rows. Interleaved:
 * the planes' samples of a pixel lie side by side. Bottom-up: the last row is
 * stored first (negative y increment). */
#define ZRCIMG_LAYOUT_PLANAR 0u
#define ZRCIMG_LAYOUT_INTERLEAVED 1u
#define ZRCIMG_LAYOUT_BOTTOM_UP 2u

#define ZRCIMG_MAX_PLANES 4

/* One entry of a plane's pixel-access table: sample (x, y) lies at
 * (char*)base + table[x].x + table[y].y. The table has max(width, height)
 * entries. */
typedef struct ZRCImgVPAEntry {
    ptrdiff_t x; /* byte offset of column <index> */
    ptrdiff_t y; /* byte offset of row <index> */
} ZRCImgVPAEntry;

/* An inclusive pixel area. */
typedef struct ZRCImgRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} ZRCImgRect;

/* status. Creates an image with zeroed samples and one reference. */
ZRCIMG_API int32_t ZRCImgCreate(int32_t width, int32_t height, int32_t planes, uint32_t dataType,
                                uint32_t layout, ZRCImgHandle* image);

/* status. Sets every sample of a plane (-1: of every plane) to value,
 * rounded and clamped to the data type's range. */
ZRCIMG_API int32_t ZRCImgFill(ZRCImgHandle image, int32_t plane, double value);

/* status. Copies a plane's samples from / to caller memory in which sample
 * (x, y) lies at source + x * xinc + y * yinc (bytes, signed). */
ZRCIMG_API int32_t ZRCImgWritePlane(ZRCImgHandle image, int32_t plane, const void* source,
                                    ptrdiff_t xinc, ptrdiff_t yinc);
ZRCIMG_API int32_t ZRCImgReadPlane(ZRCImgHandle image, int32_t plane, void* target, ptrdiff_t xinc,
                                   ptrdiff_t yinc);

/* The value itself; 0 (and an error recorded) for a handle that is no image. */
ZRCIMG_API int32_t ZRCImgWidth(ZRCImgHandle image);
ZRCIMG_API int32_t ZRCImgHeight(ZRCImgHandle image);
ZRCIMG_API int32_t ZRCImgPlaneCount(ZRCImgHandle image);
/* The storage layout flags the image was created with. */
ZRCIMG_API uint32_t ZRCImgLayout(ZRCImgHandle image);

/* Data type of a plane; 0 (and an error recorded) on failure. */
ZRCIMG_API uint32_t ZRCImgPlaneDataType(ZRCImgHandle image, int32_t plane);

/* Bits per sample of a data type the library supports; 0 for any other. */
ZRCIMG_API int32_t ZRCImgBitsPerPixel(uint32_t dataType);

/* bool. True when the object is an image (a delivered composite is one). A
 * valid handle of another kind answers false without recording an error. */
ZRCIMG_API int32_t ZRCImgIsImage(ZRCImgHandle object);

/* bool. The plane's pixel-access table, valid while the image lives.
 * entryCount may be null. */
ZRCIMG_API int32_t ZRCImgGetImageVPA(ZRCImgHandle image, int32_t plane, void** base,
                                     const ZRCImgVPAEntry** table, int32_t* entryCount);

/* bool. A new image (planar, same data type and planes) of newWidth x
 * newHeight showing the inclusive area of the image, resampled from the
 * nearest source pixel centre. */
ZRCIMG_API int32_t ZRCImgCreateImageMap(ZRCImgHandle image, const ZRCImgRect* area,
                                        int32_t newWidth, int32_t newHeight, ZRCImgHandle* map);

/* status. Adds / drops one reference of any kit object. Releasing a null
 * handle does nothing and succeeds. */
ZRCIMG_API int32_t ZRCImgShare(ZRCImgHandle object);
ZRCIMG_API int32_t ZRCImgRelease(ZRCImgHandle object);

/* Records code and text in the calling thread's error store. Returns what
 * the caller passes on: the code (or the store's own non-zero result). */
ZRCIMG_API int32_t ZRCImgReportError(int32_t code, const char* text);

#ifdef __cplusplus
}
#endif

#endif
