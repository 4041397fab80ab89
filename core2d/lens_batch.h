// The lens model over whole rows of pixels and whole point lists. The vector
// versions give the same bits as the scalar ones.
#pragma once

#include <cstdint>

#include "lens_model.h"

namespace Zrb::Core2D {

using DistortedRowFn = void (*)(const LensModel&, int32_t v, int32_t width, float* sx, float* sy);
using UndistortPointsFn = void (*)(const LensModel&, const double* points, int32_t count,
                                   double* result);

void distortedRowScalar(const LensModel& m, int32_t v, int32_t width, float* sx, float* sy);
void undistortPointsScalar(const LensModel& m, const double* points, int32_t count, double* result);
#if defined(ZRC2D_HAVE_AVX2)
void distortedRowAvx2(const LensModel& m, int32_t v, int32_t width, float* sx, float* sy);
void undistortPointsAvx2(const LensModel& m, const double* points, int32_t count, double* result);
#endif

// The fastest versions this processor runs.
DistortedRowFn distortedRowFn();
UndistortPointsFn undistortPointsFn();

}  // namespace Zrb::Core2D
