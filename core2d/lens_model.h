// The camera and lens arithmetic shared by the map builder, the remap
// kernels and the point filter. Results are bit-exact across builds and
// code paths, so every expression keeps its written grouping in 32-bit float
// (the library is compiled with -ffp-contract=off).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Zrb::Core2D {

// The free functions here have internal linkage: they are compiled into the
// plain files and into the AVX2 ones, and separate copies keep the linker
// from handing an AVX2-compiled copy to the plain path.

struct LensModel {
    float fx, fy, cx, cy;
    float k1, k2, k3, p1, p2;

    static LensModel from(const std::vector<double>& distortion,
                          const std::vector<std::vector<double>>& cameraMatrix) {
        LensModel m{};
        m.fx = static_cast<float>(cameraMatrix[0][0]);
        m.cx = static_cast<float>(cameraMatrix[0][2]);
        m.fy = static_cast<float>(cameraMatrix[1][1]);
        m.cy = static_cast<float>(cameraMatrix[1][2]);
        m.k1 = static_cast<float>(distortion[0]);
        m.k2 = static_cast<float>(distortion[1]);
        m.k3 = static_cast<float>(distortion[2]);
        m.p1 = static_cast<float>(distortion[3]);
        m.p2 = static_cast<float>(distortion[4]);
        return m;
    }
};

// Where the ideal (undistorted) pixel (u, v) was imaged.
static inline void distortedPosition(const LensModel& m, float u, float v, float& sx, float& sy) {
    const float x = (u - m.cx) / m.fx;
    const float y = (v - m.cy) / m.fy;
    const float r2 = x * x + y * y;
    const float r4 = r2 * r2;
    const float r6 = r4 * r2;
    const float radial = m.k1 * r2 + m.k2 * r4 + m.k3 * r6;
    const float xd = x * (1.0f + radial) + m.p2 * (2.0f * x * x + r2) + 2.0f * m.p1 * x * y;
    const float yd = y * (1.0f + radial) + m.p1 * (2.0f * y * y + r2) + 2.0f * m.p2 * x * y;
    sx = m.fx * xd + m.cx;
    sy = m.fy * yd + m.cy;
}

// The integer corner left of / above a source position. Positions that are
// not a number or lie beyond int32 saturate instead of being undefined, so
// they always count as outside the image.
static inline int32_t cornerOf(float s) {
    const float f = std::floor(s);
    if (!(f >= -2147483648.0f)) {
        return std::numeric_limits<int32_t>::min();
    }
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(f);
}

// Weights of the corner pixels (x0, y0), (x0+1, y0), (x0, y0+1), (x0+1, y0+1).
static inline std::array<float, 4> weightsOf(float sx, float sy) {
    const float dx = sx - std::floor(sx);
    const float dy = sy - std::floor(sy);
    return {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy};
}

// The ideal position of the measured point (x, y), by five fixed-point steps.
static inline void undistortedPosition(const LensModel& m, float px, float py, float& ux,
                                       float& uy) {
    const float x0 = (px - m.cx) / m.fx;
    const float y0 = (py - m.cy) / m.fy;
    float x = x0;
    float y = y0;
    for (int i = 0; i < 5; ++i) {
        const float r2 = x * x + y * y;
        const float icdist = 1.0f / (1.0f + ((m.k3 * r2 + m.k2) * r2 + m.k1) * r2);
        const float dx = m.p2 * (2.0f * x * x + r2) + 2.0f * m.p1 * x * y;
        const float dy = m.p1 * (2.0f * y * y + r2) + 2.0f * m.p2 * x * y;
        x = (x0 - dx) * icdist;
        y = (y0 - dy) * icdist;
    }
    ux = x * m.fx + m.cx;
    uy = y * m.fy + m.cy;
}

}  // namespace Zrb::Core2D
