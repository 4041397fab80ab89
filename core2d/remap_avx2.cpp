// AVX2 kernels: eight output pixels at a time. Source samples come from
// three row windows and byte shuffles where the map is smooth, else from
// masked 32-bit gathers; a gather reads up to three bytes past the sample it
// needs, so pixels near the end of the plane's memory take the per-pixel
// path instead.
#include "remap_avx2_support.h"

namespace Zrb::Core2D {
namespace Avx2 {
namespace {

// All planes share their increments here, so corners, offsets and weights
// are computed once per pixel for all of them.
// Planes is the plane count when known at compile time (0: job.planes), so
// the loops over planes unroll.
template <class Sample, bool Paired, int32_t Planes, bool Contiguous = false>
void remapShared(const RemapJob& job, std::ptrdiff_t guardOffset) {
    const int32_t planes = Planes > 0 ? Planes : job.planes;
    const zrbBase::PlaneAccess& first = job.input[0];
    const std::ptrdiff_t outXinc = targetIncrement<Sample>(job.output[0].xinc);
    const std::ptrdiff_t outYinc = targetIncrement<Sample>(job.output[0].yinc);
    // Kept local: the byte stores below could otherwise alias the job.
    const int32_t outputWidth = job.outputWidth;
    const SourceGeometry source(job, guardOffset);
    const __m256i oneRow = _mm256_set1_epi32(1);
    const __m256i widestSpan = _mm256_set1_epi32(14);
    const __m256i lastLane = _mm256_set1_epi32(7);
    constexpr int kBits = 8 * sizeof(Sample);
    const std::ptrdiff_t rowStep = first.yinc;
    // A window's first corner (x, y) in the even and odd lanes, and the
    // largest x and y that keep its three rows and all the samples it reads
    // inside the image; the unsigned comparison rejects negative corners too.
    // Images too small for any window never take that path.
    const int32_t lastWindowColumn = job.inputWidth - kWindowSamples<Sample>;
    const int32_t lastWindowRow = job.inputHeight - 3;
    const __m256i windowLimit =
        _mm256_setr_epi32(lastWindowColumn, lastWindowRow, lastWindowColumn, lastWindowRow,
                          lastWindowColumn, lastWindowRow, lastWindowColumn, lastWindowRow);
    const int windowsFit = lastWindowColumn >= 0 && lastWindowRow >= 0 ? 0xFF : -1;

    for (int32_t r = job.firstRow; r < job.firstRow + job.rowCount; ++r) {
        const OutputRow row(job, planes, r, outYinc);
        int32_t u = 0;
        for (; u + 8 <= outputWidth; u += 8) {
            const PixelGroup group(row, u);
            const __m256i x0 = group.x0;
            const __m256i y0 = group.y0;
            prefetchAhead(row, planes, u, outXinc);
            // Complete neighbourhoods of finite weights blend to 0 .. 2^bits - 1
            // already; only groups with lanes outside the input need masking.
            const auto blendAndStore = [&](int32_t p, __m256i p00, __m256i p10, __m256i p01,
                                           __m256i p11, const __m256i* validLanes) {
                const __m256 value = group.blend(p00, p10, p01, p11);
                const __m256i result =
                    validLanes == nullptr
                        ? _mm256_cvttps_epi32(value)
                        : _mm256_and_si256(lowBits<Sample>(_mm256_cvttps_epi32(value)),
                                           *validLanes);
                if constexpr (Contiguous) {
                    store8<Sample>(row.target[p] + u * sizeof(Sample), sizeof(Sample), result);
                } else {
                    store8<Sample>(row.target[p] + u * outXinc, outXinc, result);
                }
            };
            if constexpr (Paired) {
                // A smooth map keeps the eight corners within a few columns
                // right of the first one and within two rows: then three row
                // windows and shuffles replace the gathers.
                const __m256i left = _mm256_broadcastd_epi32(_mm256_castsi256_si128(x0));
                const __m256i topRow =
                    _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(y0)),
                                     _mm256_permutevar8x32_epi32(y0, lastLane));
                const __m256i column = _mm256_sub_epi32(x0, left);
                const __m256i row = _mm256_sub_epi32(y0, topRow);
                const __m256i corner = _mm256_blend_epi32(left, topRow, 0xAA);
                const __m256i inWindow = _mm256_and_si256(
                    _mm256_and_si256(
                        _mm256_cmpeq_epi32(_mm256_min_epu32(column, widestSpan), column),
                        _mm256_cmpeq_epi32(_mm256_min_epu32(row, oneRow), row)),
                    _mm256_cmpeq_epi32(_mm256_min_epu32(corner, windowLimit), corner));
                // Every corner lies in columns x .. x + 14 and rows y .. y + 1
                // and the window inside the image, so every neighbourhood is
                // complete.
                if (_mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) == windowsFit) {
                    const int32_t x = _mm256_cvtsi256_si32(left);
                    const int32_t y = _mm256_cvtsi256_si32(topRow);
                    const std::ptrdiff_t start =
                        x * static_cast<std::ptrdiff_t>(sizeof(Sample)) + y * rowStep;
                    const RowWindow<Sample> window(column);
                    const __m256i lower = _mm256_cmpeq_epi32(row, oneRow);
                    // Most groups lie on one source row pair; the others pick
                    // each lane's pair from three rows. threeRows is a constant
                    // in each call below, so each gets its own branch-free loop.
                    const auto windowPlanes = [&](bool threeRows) {
#pragma GCC unroll 4
                        for (int32_t p = 0; p < planes; ++p) {
                            const std::byte* at = job.input[p].base + start;
                            prefetchAt(at, kPrefetchRows * rowStep);
                            if constexpr (sizeof(Sample) == 1) {
                                __m256i p00, p10, p01, p11;
                                window.samples(at, p00, p10);
                                window.samples(at + rowStep, p01, p11);
                                if (threeRows) {
                                    __m256i q01, q11;
                                    window.samples(at + 2 * rowStep, q01, q11);
                                    p00 = _mm256_blendv_epi8(p00, p01, lower);
                                    p10 = _mm256_blendv_epi8(p10, p11, lower);
                                    p01 = _mm256_blendv_epi8(p01, q01, lower);
                                    p11 = _mm256_blendv_epi8(p11, q11, lower);
                                }
                                blendAndStore(p, p00, p10, p01, p11, nullptr);
                            } else {
                                __m256i top = window.pairs(at);
                                __m256i bottom = window.pairs(at + rowStep);
                                if (threeRows) {
                                    const __m256i third = window.pairs(at + 2 * rowStep);
                                    top = _mm256_blendv_epi8(top, bottom, lower);
                                    bottom = _mm256_blendv_epi8(bottom, third, lower);
                                }
                                // The shuffles leave the upper half of each lane zero.
                                blendAndStore(p, lowBits<Sample>(top),
                                              _mm256_srli_epi32(top, kBits),
                                              lowBits<Sample>(bottom),
                                              _mm256_srli_epi32(bottom, kBits), nullptr);
                            }
                        }
                    };
                    if (_mm256_testz_si256(row, row)) {
                        windowPlanes(false);
                    } else {
                        windowPlanes(true);
                    }
                    continue;
                }
            }
            for (int32_t p = 0; p < planes; ++p) {
                prefetchBelow(job.input[p].base, x0, y0, first.xinc, first.yinc);
            }
            const __m256i valid = source.valid(x0, y0);
            const __m256i offset = source.offsetOf(x0, y0);
            if (source.reachesEnd(valid, offset)) {
                remapOneByOne<Sample>(job, planes, row, outXinc, u, u + 8);
                continue;
            }
            const __m256i offsetBelow = _mm256_add_epi32(offset, source.yinc);
            for (int32_t p = 0; p < planes; ++p) {
                const std::byte* base = job.input[p].base;
                __m256i p00, p10, p01, p11;
                if constexpr (Paired) {
                    const __m256i top = gather(base, offset, valid);
                    const __m256i bottom = gather(base, offsetBelow, valid);
                    p00 = lowBits<Sample>(top);
                    p10 = highSample<Sample>(top);
                    p01 = lowBits<Sample>(bottom);
                    p11 = highSample<Sample>(bottom);
                } else {
                    p00 = lowBits<Sample>(gather(base, offset, valid));
                    p10 =
                        lowBits<Sample>(gather(base, _mm256_add_epi32(offset, source.xinc), valid));
                    p01 = lowBits<Sample>(gather(base, offsetBelow, valid));
                    p11 = lowBits<Sample>(
                        gather(base, _mm256_add_epi32(offset, source.xyinc), valid));
                }
                blendAndStore(p, p00, p10, p01, p11, &valid);
            }
        }
        remapOneByOne<Sample>(job, planes, row, outXinc, u, outputWidth);
    }
}

template <class Sample>
bool sharesIncrements(const RemapJob& job) {
    for (int32_t p = 1; p < job.planes; ++p) {
        if (job.input[p].xinc != job.input[0].xinc || job.input[p].yinc != job.input[0].yinc ||
            targetIncrement<Sample>(job.output[p].xinc) !=
                targetIncrement<Sample>(job.output[0].xinc) ||
            targetIncrement<Sample>(job.output[p].yinc) !=
                targetIncrement<Sample>(job.output[0].yinc)) {
            return false;
        }
    }
    return true;
}

template <class Sample>
void remapRowsAvx2(const RemapJob& job) {
    if (job.rowCount <= 0 || job.outputWidth <= 0) {
        return;
    }
    if (!sharesIncrements<Sample>(job)) {
        for (int32_t p = 0; p < job.planes; ++p) {
            RemapJob single = job;
            single.planes = 1;
            single.input[0] = job.input[p];
            single.output[0] = job.output[p];
            remapRowsAvx2<Sample>(single);
        }
        return;
    }
    const zrbBase::PlaneAccess& in = job.input[0];
    // Images without a single complete neighbourhood, and planes whose byte
    // offsets do not fit the gathers' 32-bit indexes, take the plain path.
    if (job.inputWidth < 2 || job.inputHeight < 2 || !fitsInt32(in.xinc) || !fitsInt32(in.yinc)) {
        sizeof(Sample) == 1 ? remapRowsScalar8(job) : remapRowsScalar16(job);
        return;
    }
    const Layout<Sample> layout =
        layoutOf<Sample>(in.xinc, in.yinc, job.inputWidth, job.inputHeight);
    if (!fitsInt32(layout.minOffset) || !fitsInt32(layout.maxOffset)) {
        sizeof(Sample) == 1 ? remapRowsScalar8(job) : remapRowsScalar16(job);
        return;
    }
    const std::ptrdiff_t below = std::max<std::ptrdiff_t>(0, in.yinc);
    if (interleaved<Sample>(job, true)) {
        remapInterleaved<Sample>(job, layout.maxOffset - 3 - below - in.xinc, layout.maxOffset);
        return;
    }
    if (in.xinc == static_cast<std::ptrdiff_t>(sizeof(Sample))) {
        const std::ptrdiff_t guard = layout.maxOffset - 3 - below;
        // Rows of target samples side by side are written eight at a time.
        const bool contiguous = targetIncrement<Sample>(job.output[0].xinc) ==
                                static_cast<std::ptrdiff_t>(sizeof(Sample));
        switch (job.planes) {
            case 1:
                contiguous ? remapShared<Sample, true, 1, true>(job, guard)
                           : remapShared<Sample, true, 1>(job, guard);
                break;
            case 3:
                contiguous ? remapShared<Sample, true, 3, true>(job, guard)
                           : remapShared<Sample, true, 3>(job, guard);
                break;
            default:
                remapShared<Sample, true, 0>(job, guard);
                break;
        }
    } else {
        remapShared<Sample, false, 0>(
            job, layout.maxOffset - 3 - below - std::max<std::ptrdiff_t>(0, in.xinc));
    }
}

}  // namespace
}  // namespace Avx2

void remapRowsAvx2_8(const RemapJob& job) {
    Avx2::remapRowsAvx2<uint8_t>(job);
}
void remapRowsAvx2_16(const RemapJob& job) {
    Avx2::remapRowsAvx2<uint16_t>(job);
}
}  // namespace Zrb::Core2D
