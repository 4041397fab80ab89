/* Lens undistortion of images and points from a JSON calibration description.
 *
 * Every entry returns 0 on success or an error code 0x800000nn; the error's
 * text is then in the calling thread's error store of ZRBase (ZRBReadError).
 * Filters are ZRBase handles: share them with ZRBAddReference and release
 * them with ZRBReleaseReference. A filter never changes after creation, so
 * one filter may be run from several threads at the same time. */
#ifndef ZRCORE2D_H
#define ZRCORE2D_H

#include <stdint.h>

#include "ZRCImg.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRCORE2D_API __attribute__((visibility("default")))

/* Threading values of ZRC2DUndistortionFilterRun: the total number of worker
 * threads, shared out among the image's planes. */
#define ZRC2D_THREADING_NONE 0      /* the calling thread does all the work */
#define ZRC2D_THREADING_HARDWARE -1 /* as many threads as the machine reports */

/* The only interpolation mode: bilinear. */
#define ZRC2D_INTERPOLATION_BILINEAR 1

/* Builds an image filter for images of width x height pixels. With a
 * non-zero cropToValid the output shrinks to the largest area in which every
 * pixel has a complete source neighbourhood; *outputWidth and *outputHeight
 * give the size the output images must have. */
ZRCORE2D_API int32_t ZRC2DCreateUndistortionFilter(const char* calibration, int32_t width,
                                                   int32_t height, int32_t cropToValid,
                                                   int32_t interpolation, void** filter,
                                                   int32_t* outputWidth, int32_t* outputHeight);

/* Undistorts input into *output (8- or 16-bit unsigned samples, same data
 * type and plane count, the sizes the filter was built for). */
ZRCORE2D_API int32_t ZRC2DUndistortionFilterRun(void* filter, int32_t threading, ZRCImgHandle input,
                                                const ZRCImgHandle* output);

/* Builds a point filter. */
ZRCORE2D_API int32_t ZRC2DCreateUndistortionPointFilter(const char* calibration, void** filter);

/* Maps count measured points (x, y pairs in pixels) to their undistorted
 * positions. result may be the points array itself. */
ZRCORE2D_API int32_t ZRC2DUndistortionPointFilterRun(void* filter, const double* points,
                                                     int32_t count, double* result);

#ifdef __cplusplus
}
#endif

#endif
