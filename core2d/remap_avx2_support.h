// Building blocks of the AVX2 kernels, for the files compiled with -mavx2
// only. Each lane performs exactly the scalar kernel's float operations in
// the same order (no FMA, no reassociation), so the results are
// bit-identical to remapRowsScalar.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "remap_kernels.h"

namespace Zrb::Core2D::Avx2 {

template <class Sample>
struct Layout {
    std::ptrdiff_t minOffset;  // lowest byte of the plane, relative to base
    std::ptrdiff_t maxOffset;  // highest byte of the plane, relative to base
};

template <class Sample>
Layout<Sample> layoutOf(std::ptrdiff_t xinc, std::ptrdiff_t yinc, int32_t width, int32_t height) {
    const std::ptrdiff_t lastX = (width - 1) * xinc;
    const std::ptrdiff_t lastY = (height - 1) * yinc;
    return {std::min<std::ptrdiff_t>(0, lastX) + std::min<std::ptrdiff_t>(0, lastY),
            std::max<std::ptrdiff_t>(0, lastX) + std::max<std::ptrdiff_t>(0, lastY) +
                static_cast<std::ptrdiff_t>(sizeof(Sample)) - 1};
}

inline bool fitsInt32(std::ptrdiff_t v) {
    return v >= std::numeric_limits<int32_t>::min() / 2 &&
           v <= std::numeric_limits<int32_t>::max() / 2;
}

template <class Sample>
__m256i lowBits(__m256i v) {
    return _mm256_and_si256(v, _mm256_set1_epi32(sizeof(Sample) == 1 ? 0xFF : 0xFFFF));
}

template <class Sample>
__m256i highSample(__m256i v) {
    return sizeof(Sample) == 1 ? _mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF))
                               : _mm256_srli_epi32(v, 16);
}

// Lanes whose v lies in 0 .. limit: compared unsigned, negative values fail.
inline __m256i atMost(__m256i v, __m256i limit) {
    return _mm256_cmpeq_epi32(_mm256_min_epu32(v, limit), v);
}

inline __m256i gather(const std::byte* base, __m256i offsets, __m256i mask) {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base),
                                       offsets, mask, 1);
}

// What eight pixels read at their four corners (x0, y0), (x0 + 1, y0),
// (x0, y0 + 1) and (x0 + 1, y0 + 1), one lane a pixel: samples, or for
// interleaved planes the words holding every plane's sample.
struct Corners {
    __m256i p00;
    __m256i p10;
    __m256i p01;
    __m256i p11;
};

// Blended values as samples. Complete neighbourhoods of finite weights blend
// to 0 .. 2^bits - 1 already; only groups with lanes outside the input need
// the others cleared.
inline __m256i truncated(__m256 value) {
    return _mm256_cvttps_epi32(value);
}

template <class Sample>
__m256i truncatedValid(__m256 value, __m256i valid) {
    return _mm256_and_si256(lowBits<Sample>(_mm256_cvttps_epi32(value)), valid);
}

template <class Sample>
void store8(std::byte* target, std::ptrdiff_t xinc, __m256i values) {
    const __m128i words =
        _mm_packus_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
    alignas(16) Sample lanes[8];
    if constexpr (sizeof(Sample) == 1) {
        const __m128i bytes = _mm_packus_epi16(words, words);
        if (xinc == 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(target), bytes);
            return;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(lanes), bytes);
    } else {
        if (xinc == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), words);
            return;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), words);
    }
    for (int i = 0; i < 8; ++i, target += xinc) {
        storeSample(target, lanes[i]);
    }
}

// The source plane as the gathers address it: byte increments, the last
// complete neighbourhood's corner and the highest offset a gather may start
// at without reading past the plane.
struct SourceGeometry {
    __m256i xinc;
    __m256i yinc;
    __m256i xyinc;
    __m256i lastX;
    __m256i lastY;
    __m256i guard;

    SourceGeometry(const RemapJob& job, std::ptrdiff_t guardOffset)
        : xinc(_mm256_set1_epi32(static_cast<int32_t>(job.input[0].xinc))),
          yinc(_mm256_set1_epi32(static_cast<int32_t>(job.input[0].yinc))),
          xyinc(_mm256_set1_epi32(static_cast<int32_t>(job.input[0].xinc + job.input[0].yinc))),
          lastX(_mm256_set1_epi32(job.inputWidth - 2)),
          lastY(_mm256_set1_epi32(job.inputHeight - 2)),
          guard(_mm256_set1_epi32(static_cast<int32_t>(guardOffset))) {}

    // Lanes whose four neighbours lie inside the input. Unsigned x0 <= width - 2
    // is 0 <= x0 < width - 1; out-of-range and NaN positions convert to
    // INT32_MIN and fail it too.
    __m256i valid(__m256i x0, __m256i y0) const {
        return _mm256_and_si256(atMost(x0, lastX), atMost(y0, lastY));
    }

    __m256i offsetOf(__m256i x0, __m256i y0) const {
        return _mm256_add_epi32(_mm256_mullo_epi32(x0, xinc), _mm256_mullo_epi32(y0, yinc));
    }

    // Whether a valid lane's gathers would read past the plane's memory.
    bool reachesEnd(__m256i valid, __m256i offset) const {
        const __m256i nearEnd = _mm256_and_si256(valid, _mm256_cmpgt_epi32(offset, guard));
        return !_mm256_testz_si256(nearEnd, nearEnd);
    }

    // The 32-bit words at the four corners from offset on; lanes outside
    // valid read nothing and give 0.
    Corners gatherCorners(const std::byte* base, __m256i offset, __m256i valid) const {
        return {gather(base, offset, valid), gather(base, _mm256_add_epi32(offset, xinc), valid),
                gather(base, _mm256_add_epi32(offset, yinc), valid),
                gather(base, _mm256_add_epi32(offset, xyinc), valid)};
    }
};

// Row r of the output: its source positions and the start of each plane's
// target row.
struct OutputRow {
    const float* x;
    const float* y;
    std::array<std::byte*, kMaxPlanes> target{};

    OutputRow(const RemapJob& job, int32_t planes, int32_t r, std::ptrdiff_t outYinc)
        : x(job.sourceX + static_cast<std::ptrdiff_t>(r) * job.outputWidth),
          y(job.sourceY + static_cast<std::ptrdiff_t>(r) * job.outputWidth) {
        for (int32_t p = 0; p < planes; ++p) {
            target[p] = job.output[p].base + r * outYinc;
        }
    }
};

// Eight output pixels from u on: their source corners and bilinear weights.
struct PixelGroup {
    __m256i x0;
    __m256i y0;
    __m256 w0;
    __m256 w1;
    __m256 w2;
    __m256 w3;

    PixelGroup(const OutputRow& row, int32_t u) {
        const __m256 sx = _mm256_loadu_ps(row.x + u);
        const __m256 sy = _mm256_loadu_ps(row.y + u);
        const __m256 floorX = _mm256_floor_ps(sx);
        const __m256 floorY = _mm256_floor_ps(sy);
        x0 = _mm256_cvttps_epi32(floorX);
        y0 = _mm256_cvttps_epi32(floorY);
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 dx = _mm256_sub_ps(sx, floorX);
        const __m256 dy = _mm256_sub_ps(sy, floorY);
        const __m256 ex = _mm256_sub_ps(one, dx);
        const __m256 ey = _mm256_sub_ps(one, dy);
        w0 = _mm256_mul_ps(ex, ey);
        w1 = _mm256_mul_ps(dx, ey);
        w2 = _mm256_mul_ps(ex, dy);
        w3 = _mm256_mul_ps(dx, dy);
    }

    // The weighted sum of the four corner samples, in the scalar kernel's order.
    __m256 blend(const Corners& c) const {
        __m256 value = _mm256_mul_ps(_mm256_cvtepi32_ps(c.p00), w0);
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_cvtepi32_ps(c.p10), w1));
        value = _mm256_add_ps(value, _mm256_mul_ps(_mm256_cvtepi32_ps(c.p01), w2));
        return _mm256_add_ps(value, _mm256_mul_ps(_mm256_cvtepi32_ps(c.p11), w3));
    }
};

// Pixels first .. end - 1 of a row one at a time, as the scalar kernel does
// them: a row's tail, and groups reaching the end of the plane's memory.
template <class Sample>
void remapOneByOne(const RemapJob& job, int32_t planes, const OutputRow& row,
                   std::ptrdiff_t outXinc, int32_t first, int32_t end) {
    for (int32_t u = first; u < end; ++u) {
        for (int32_t p = 0; p < planes; ++p) {
            storeSample(row.target[p] + u * outXinc,
                        remapSample<Sample>(job.input[p], job.inputWidth, job.inputHeight, row.x[u],
                                            row.y[u]));
        }
    }
}

// A prefetch never faults, so addresses outside the plane are harmless; the
// arithmetic is done on integers to keep them out of pointer rules. GCC takes
// a function that only prefetches for one without effects and drops calls it
// has not inlined, hence always_inline on these helpers.
[[gnu::always_inline]] inline void prefetchAt(const void* base, std::ptrdiff_t offset) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) +
                                               static_cast<std::uintptr_t>(offset)),
                 _MM_HINT_T0);
}

// Source rows are first needed along the lens curve, in an order the
// hardware prefetchers do not follow, and waiting for them dominated the
// run. Each group of eight pixels therefore asks for the source a few rows
// below its first corner, which the rows to come will read.
constexpr std::ptrdiff_t kPrefetchRows = 4;

// x0 and y0 are the first lane's corner; they may lie outside the plane.
[[gnu::always_inline]] inline void prefetchBelow(const std::byte* base, __m256i x0, __m256i y0,
                                                 std::ptrdiff_t xinc, std::ptrdiff_t yinc) {
    prefetchAt(base,
               _mm256_cvtsi256_si32(x0) * xinc + (_mm256_cvtsi256_si32(y0) + kPrefetchRows) * yinc);
}

// The hardware prefetchers of some hosts also fall behind the map's two
// streams and the target rows, so each group asks for those a fixed distance
// ahead (past a row's end that is the next row, which comes next anyway).
constexpr std::ptrdiff_t kAheadPixels = 256;

// targetPlanes is 1 where one target row holds all planes.
[[gnu::always_inline]] inline void prefetchAhead(const OutputRow& row, int32_t targetPlanes,
                                                 int32_t u, std::ptrdiff_t outXinc) {
    prefetchAt(row.x + u, kAheadPixels * sizeof(float));
    prefetchAt(row.y + u, kAheadPixels * sizeof(float));
    for (int32_t p = 0; p < targetPlanes; ++p) {
        prefetchAt(row.target[p], (u + kAheadPixels) * outXinc);
    }
}

// Samples a window fetch reads from its first column on, in each of its
// three rows (16-bit windows read one sample more for the odd pairs).
template <class Sample>
constexpr int32_t kWindowSamples = sizeof(Sample) == 1 ? 16 : 17;

// The (P(x0), P(x0+1)) pairs of one source row as the gathers deliver them,
// from a window of that row starting at the group's leftmost corner; column
// is each lane's corner relative to that start (0 to 14).
template <class Sample>
struct RowWindow {
    __m256i control;
    __m256i left;   // 8-bit: byte column into the lane's low byte
    __m256i right;  // 8-bit: byte column + 1 into the lane's low byte
    __m256i half;
    __m256 odd;

    explicit RowWindow(__m256i column) {
        if constexpr (sizeof(Sample) == 1) {
            // Bytes column and column + 1 into the lane's low word.
            control = _mm256_add_epi32(_mm256_or_si256(column, _mm256_slli_epi32(column, 8)),
                                       _mm256_set1_epi32(static_cast<int32_t>(0x80800100u)));
            left = _mm256_or_si256(column, _mm256_set1_epi32(static_cast<int32_t>(0x80808000u)));
            right = _mm256_add_epi32(left, _mm256_set1_epi32(1));
        } else {
            // Sample pairs starting at an even column come from the window
            // itself, at an odd one from the window shifted by one sample.
            half = _mm256_srli_epi32(column, 1);
            odd = _mm256_castsi256_ps(_mm256_slli_epi32(column, 31));
        }
    }

    // 8-bit: P(x0) and P(x0+1) as separate lanes, without unpacking.
    void samples(const std::byte* row, __m256i& p0, __m256i& p1) const {
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
        p0 = _mm256_shuffle_epi8(bytes, left);
        p1 = _mm256_shuffle_epi8(bytes, right);
    }

    __m256i pairs(const std::byte* row) const {
        if constexpr (sizeof(Sample) == 1) {
            const __m256i bytes =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)));
            return _mm256_shuffle_epi8(bytes, control);
        } else {
            const __m256i even = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), half);
            const __m256i shifted = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2)), half);
            return _mm256_castps_si256(
                _mm256_blendv_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(shifted), odd));
        }
    }
};

// Interleaved planes of at most four bytes per pixel, read with one fetch per
// corner for all planes (remap_avx2_interleaved.cpp).
template <class Sample>
bool interleaved(const RemapJob& job, bool input);
template <class Sample>
void remapInterleaved(const RemapJob& job, std::ptrdiff_t guardOffset, std::ptrdiff_t maxOffset);

}  // namespace Zrb::Core2D::Avx2
