/*
 * Plain per-pixel and per-point loops over the lens model, plus the dispatch that picks them or
 * the AVX2 versions. distortedRowScalar fills sx and sy for columns 0 to width-1 of row v.
 * undistortPointsScalar narrows each double pair to float, undistorts it and widens the result
 * back. When ZRC2D_HAVE_AVX2 is defined, the choice rests on a runtime processor check.
 */
#include "lens_batch.h"

#include <cstddef>

namespace Zrb::Core2D {

void distortedRowScalar(const LensModel& m, int32_t v, int32_t width, float* sx, float* sy) {
    for (int32_t u = 0; u < width; ++u) {
        distortedPosition(m, static_cast<float>(u), static_cast<float>(v), sx[u], sy[u]);
    }
}

// Each point is read completely before its result is written, so result may
// be points itself.
void undistortPointsScalar(const LensModel& m, const double* points, int32_t count,
                           double* result) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        const float px = static_cast<float>(points[2 * i]);
        const float py = static_cast<float>(points[2 * i + 1]);
        float x = 0;
        float y = 0;
        undistortedPosition(m, px, py, x, y);
        result[2 * i] = x;
        result[2 * i + 1] = y;
    }
}

#if defined(ZRC2D_HAVE_AVX2)
namespace {
bool hasAvx2() {
    // The local static runs the processor query once; concurrent first callers wait for that one
    // initialisation.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
}  // namespace

DistortedRowFn distortedRowFn() {
    return hasAvx2() ? distortedRowAvx2 : distortedRowScalar;
}
UndistortPointsFn undistortPointsFn() {
    return hasAvx2() ? undistortPointsAvx2 : undistortPointsScalar;
}
#else
DistortedRowFn distortedRowFn() {
    return distortedRowScalar;
}
UndistortPointsFn undistortPointsFn() {
    return undistortPointsScalar;
}
#endif

}  // namespace Zrb::Core2D
