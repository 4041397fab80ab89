// Eight pixels or points per step; each lane repeats the scalar expressions
// operation by operation (no FMA, no reassociation).
#include <immintrin.h>

#include "lens_batch.h"

namespace Zrb::Core2D {
namespace {

// The model's coefficients in every lane.
struct LensLanes {
    __m256 fx, fy, cx, cy;
    __m256 k1, k2, k3, p1, p2;
    // These hold 2*p1 and 2*p2, so tangentialCross computes ((2*p)*x)*y, the same grouping as the
    // scalar 2.0f * m.p1 * x * y.
    __m256 twoP1, twoP2;

    explicit LensLanes(const LensModel& m)
        : fx(_mm256_set1_ps(m.fx)),
          fy(_mm256_set1_ps(m.fy)),
          cx(_mm256_set1_ps(m.cx)),
          cy(_mm256_set1_ps(m.cy)),
          k1(_mm256_set1_ps(m.k1)),
          k2(_mm256_set1_ps(m.k2)),
          k3(_mm256_set1_ps(m.k3)),
          p1(_mm256_set1_ps(m.p1)),
          p2(_mm256_set1_ps(m.p2)),
          twoP1(_mm256_mul_ps(_mm256_set1_ps(2.0f), p1)),
          twoP2(_mm256_mul_ps(_mm256_set1_ps(2.0f), p2)) {}
};

// (a - c) / f: a pixel coordinate on the normalised image plane.
inline __m256 normalised(__m256 a, __m256 c, __m256 f) {
    return _mm256_div_ps(_mm256_sub_ps(a, c), f);
}

inline __m256 squaredRadius(__m256 x, __m256 y) {
    return _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y));
}

// The two terms of the tangential distortion along a: p * (2*a*a + r2) and
// 2*p'*x*y, grouped as the scalar model writes them.
inline __m256 tangentialSquare(__m256 p, __m256 a, __m256 r2) {
    // The factor is (2*a)*a + r2, the left-to-right grouping of the scalar 2.0f * x * x + r2.
    return _mm256_mul_ps(
        p, _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), a), a), r2));
}

inline __m256 tangentialCross(__m256 twoP, __m256 x, __m256 y) {
    return _mm256_mul_ps(_mm256_mul_ps(twoP, x), y);
}

}  // namespace

void distortedRowAvx2(const LensModel& m, int32_t v, int32_t width, float* sx, float* sy) {
    const LensLanes lens(m);
    const __m256 one = _mm256_set1_ps(1.0f);
    // Row v is the same for all lanes, so its normalised y is computed once per call.
    const __m256 y = normalised(_mm256_set1_ps(static_cast<float>(v)), lens.cy, lens.fy);
    const __m256i step = _mm256_set1_epi32(8);
    // Lanes hold columns u..u+7. The int-to-float conversion rounds as the scalar
    // static_cast<float> does.
    __m256i column = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int32_t u = 0;
    for (; u + 8 <= width; u += 8, column = _mm256_add_epi32(column, step)) {
        const __m256 x = normalised(_mm256_cvtepi32_ps(column), lens.cx, lens.fx);
        const __m256 r2 = squaredRadius(x, y);
        const __m256 r4 = _mm256_mul_ps(r2, r2);
        const __m256 r6 = _mm256_mul_ps(r4, r2);
        // The radial term is grouped (k1*r2 + k2*r4) + k3*r6, matching the scalar sum read left to
        // right.
        const __m256 radial =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(lens.k1, r2), _mm256_mul_ps(lens.k2, r4)),
                          _mm256_mul_ps(lens.k3, r6));
        const __m256 scale = _mm256_add_ps(one, radial);
        // x*(1+radial) + p2*(2*x*x + r2) + 2*p1*x*y
        const __m256 xd =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, scale), tangentialSquare(lens.p2, x, r2)),
                          tangentialCross(lens.twoP1, x, y));
        // y*(1+radial) + p1*(2*y*y + r2) + 2*p2*x*y
        const __m256 yd =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(y, scale), tangentialSquare(lens.p1, y, r2)),
                          tangentialCross(lens.twoP2, x, y));
        // Unaligned stores, so sx and sy need no 32-byte alignment.
        _mm256_storeu_ps(sx + u, _mm256_add_ps(_mm256_mul_ps(lens.fx, xd), lens.cx));
        _mm256_storeu_ps(sy + u, _mm256_add_ps(_mm256_mul_ps(lens.fy, yd), lens.cy));
    }
    // The last width % 8 pixels go through the scalar formula. For width 21 the vector loop covers
    // 0..15 and this loop covers 16..20.
    for (; u < width; ++u) {
        distortedPosition(m, static_cast<float>(u), static_cast<float>(v), sx[u], sy[u]);
    }
}

void undistortPointsAvx2(const LensModel& m, const double* points, int32_t count, double* result) {
    const LensLanes lens(m);
    const __m256 one = _mm256_set1_ps(1.0f);
    // i is a ptrdiff_t, so 2 * i and the offsets into points and result cannot overflow int32.
    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const double* in = points + 2 * i;
        // [x0 y0 x1 y1 | x2 y2 x3 y3] and [x4 y4 x5 y5 | x6 y6 x7 y7]
        const __m256 a = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(in + 4)),
                                         _mm256_cvtpd_ps(_mm256_loadu_pd(in)));
        const __m256 b = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_loadu_pd(in + 12)),
                                         _mm256_cvtpd_ps(_mm256_loadu_pd(in + 8)));
        // The 0x88 shuffle takes the even floats of each half and 0xDD the odd ones. Lanes
        // therefore hold points 0, 1, 4, 5, 2, 3, 6, 7 in that order. Lanes never mix, and the
        // unpacks below restore point order.
        const __m256 x0 = normalised(_mm256_shuffle_ps(a, b, 0x88), lens.cx, lens.fx);
        const __m256 y0 = normalised(_mm256_shuffle_ps(a, b, 0xDD), lens.cy, lens.fy);
        __m256 x = x0;
        __m256 y = y0;
        for (int k = 0; k < 5; ++k) {
            const __m256 r2 = squaredRadius(x, y);
            // Horner grouping ((k3*r2 + k2)*r2 + k1)*r2, as in undistortedPosition.
            const __m256 poly = _mm256_mul_ps(
                _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(lens.k3, r2), lens.k2), r2),
                              lens.k1),
                r2);
            const __m256 icdist = _mm256_div_ps(one, _mm256_add_ps(one, poly));
            const __m256 dx =
                _mm256_add_ps(tangentialSquare(lens.p2, x, r2), tangentialCross(lens.twoP1, x, y));
            const __m256 dy =
                _mm256_add_ps(tangentialSquare(lens.p1, y, r2), tangentialCross(lens.twoP2, x, y));
            x = _mm256_mul_ps(_mm256_sub_ps(x0, dx), icdist);
            y = _mm256_mul_ps(_mm256_sub_ps(y0, dy), icdist);
        }
        const __m256 ux = _mm256_add_ps(_mm256_mul_ps(x, lens.fx), lens.cx);
        const __m256 uy = _mm256_add_ps(_mm256_mul_ps(y, lens.fy), lens.cy);
        const __m256 lo = _mm256_unpacklo_ps(ux, uy);  // [x0 y0 x1 y1 | x2 y2 x3 y3]
        const __m256 hi = _mm256_unpackhi_ps(ux, uy);  // [x4 y4 x5 y5 | x6 y6 x7 y7]
        // All sixteen inputs of the block are read before any store, so result may be points
        // itself.
        double* out = result + 2 * i;
        // Widening to double is exact, so each result carries float precision, the same as the
        // scalar path.
        _mm256_storeu_pd(out, _mm256_cvtps_pd(_mm256_castps256_ps128(lo)));
        _mm256_storeu_pd(out + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(lo, 1)));
        _mm256_storeu_pd(out + 8, _mm256_cvtps_pd(_mm256_castps256_ps128(hi)));
        _mm256_storeu_pd(out + 12, _mm256_cvtps_pd(_mm256_extractf128_ps(hi, 1)));
    }
    // The remaining count % 8 points, or all of them when count is below 8, go through the scalar
    // routine.
    undistortPointsScalar(m, points + 2 * i, static_cast<int32_t>(count - i), result + 2 * i);
}

}  // namespace Zrb::Core2D
