// AVX2 kernels: eight output pixels at a time. Source samples come from
// three row windows and byte shuffles where the map is smooth, else from
// masked 32-bit gathers; a gather reads up to three bytes past the sample it
// needs, so pixels near the end of the plane's memory take the per-pixel
// path instead.
#include <type_traits>

#include "remap_avx2_support.h"

namespace Zrb::Core2D {
namespace Avx2 {
namespace {

// The steps of a group below are always inlined: they run for every eight
// pixels, a call would pass their vectors through memory, and GCC had left
// one instantiation's window loop out of line.

// Where a group's samples go. Contiguous: target samples lie side by side,
// so the step is a constant and each plane's eight samples are one store.
template <class Sample, bool Contiguous>
struct GroupTarget {
    std::ptrdiff_t xinc;  // of every plane

    [[gnu::always_inline]] void store(const OutputRow& row, int32_t p, int32_t u,
                                      __m256i samples) const {
        const std::ptrdiff_t step = Contiguous ? static_cast<std::ptrdiff_t>(sizeof(Sample)) : xinc;
        store8<Sample>(row.target[p] + u * step, step, samples);
    }
};

// Three source row windows that hold a group's corners: the first byte of
// the top one and each lane's corner column (0 to 14) and row (0 or 1).
struct GroupWindow {
    std::ptrdiff_t start;
    __m256i column;
    __m256i row;
};

// A smooth map keeps the eight corners within a few columns right of the
// first one and within two rows: then three row windows and shuffles
// replace the gathers. Only for planes whose samples lie side by side.
template <class Sample>
class WindowPath {
public:
    explicit WindowPath(const RemapJob& job)
        : WindowPath(job.input[0].yinc, job.inputWidth - kWindowSamples<Sample>,
                     job.inputHeight - 3) {}

    // Whether a window fits the input at all. Only then may this path be
    // taken: the test of each group relies on it.
    static bool fits(const RemapJob& job) {
        return job.inputWidth >= kWindowSamples<Sample> && job.inputHeight >= 3;
    }

    // The group from its windows, plane after plane; false, with nothing
    // written, when its corners do not fit them.
    template <class Store>
    [[gnu::always_inline]] bool remap(const RemapJob& job, int32_t planes, const PixelGroup& group,
                                      const Store& store) const {
        GroupWindow window;
        if (!find(group.x0, group.y0, window)) {
            return false;
        }
        fromWindow(job, planes, group, window, store);
        return true;
    }

private:
    std::ptrdiff_t rowStep_;
    __m256i limit_;

    // A window's first corner (x, y) in the even and odd lanes, and the
    // largest x and y that keep its three rows and all the samples it reads
    // inside the image; the unsigned comparison rejects negative corners too.
    WindowPath(std::ptrdiff_t rowStep, int32_t lastColumn, int32_t lastRow)
        : rowStep_(rowStep),
          limit_(_mm256_setr_epi32(lastColumn, lastRow, lastColumn, lastRow, lastColumn, lastRow,
                                   lastColumn, lastRow)) {}

    // Whether every corner lies in columns x .. x + 14 and rows y .. y + 1
    // and the window inside the image, so that every neighbourhood is
    // complete; if so, where.
    [[gnu::always_inline]] bool find(__m256i x0, __m256i y0, GroupWindow& window) const {
        const __m256i left = _mm256_broadcastd_epi32(_mm256_castsi256_si128(x0));
        const __m256i topRow =
            _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(y0)),
                             _mm256_permutevar8x32_epi32(y0, _mm256_set1_epi32(7)));
        const __m256i column = _mm256_sub_epi32(x0, left);
        const __m256i row = _mm256_sub_epi32(y0, topRow);
        const __m256i corner = _mm256_blend_epi32(left, topRow, 0xAA);
        const __m256i inWindow =
            _mm256_and_si256(_mm256_and_si256(atMost(column, _mm256_set1_epi32(14)),
                                              atMost(row, _mm256_set1_epi32(1))),
                             atMost(corner, limit_));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) != 0xFF) {
            return false;
        }
        const int32_t x = _mm256_cvtsi256_si32(left);
        const int32_t y = _mm256_cvtsi256_si32(topRow);
        window = {x * static_cast<std::ptrdiff_t>(sizeof(Sample)) + y * rowStep_, column, row};
        return true;
    }

    // Most groups lie on one source row pair; the others pick each lane's
    // pair from three rows. Each case has a branch-free loop of its own.
    template <class Store>
    [[gnu::always_inline]] void fromWindow(const RemapJob& job, int32_t planes,
                                           const PixelGroup& group, const GroupWindow& window,
                                           const Store& store) const {
        const RowWindow<Sample> shuffles(window.column);
        const __m256i lower = _mm256_cmpeq_epi32(window.row, _mm256_set1_epi32(1));
        const auto eachPlane = [&](auto threeRows) __attribute__((always_inline)) {
#pragma GCC unroll 4
            for (int32_t p = 0; p < planes; ++p) {
                const std::byte* at = job.input[p].base + window.start;
                prefetchAt(at, kPrefetchRows * rowStep_);
                const Corners samples = corners<decltype(threeRows)::value>(shuffles, at, lower);
                store(p, truncated(group.blend(samples)));
            }
        };
        if (_mm256_testz_si256(window.row, window.row)) {
            eachPlane(std::false_type{});
        } else {
            eachPlane(std::true_type{});
        }
    }

    // One plane's corner samples from the windows of rows y and y + 1; with
    // ThreeRows, the lower lanes take theirs from rows y + 1 and y + 2.
    template <bool ThreeRows>
    [[gnu::always_inline]] Corners corners(const RowWindow<Sample>& shuffles, const std::byte* at,
                                           __m256i lower) const {
        if constexpr (sizeof(Sample) == 1) {
            Corners c;
            shuffles.samples(at, c.p00, c.p10);
            shuffles.samples(at + rowStep_, c.p01, c.p11);
            if constexpr (ThreeRows) {
                __m256i q01, q11;
                shuffles.samples(at + 2 * rowStep_, q01, q11);
                c.p00 = _mm256_blendv_epi8(c.p00, c.p01, lower);
                c.p10 = _mm256_blendv_epi8(c.p10, c.p11, lower);
                c.p01 = _mm256_blendv_epi8(c.p01, q01, lower);
                c.p11 = _mm256_blendv_epi8(c.p11, q11, lower);
            }
            return c;
        } else {
            __m256i top = shuffles.pairs(at);
            __m256i bottom = shuffles.pairs(at + rowStep_);
            if constexpr (ThreeRows) {
                const __m256i third = shuffles.pairs(at + 2 * rowStep_);
                top = _mm256_blendv_epi8(top, bottom, lower);
                bottom = _mm256_blendv_epi8(bottom, third, lower);
            }
            // The shuffles leave the upper half of each lane zero.
            return {lowBits<Sample>(top), _mm256_srli_epi32(top, 16), lowBits<Sample>(bottom),
                    _mm256_srli_epi32(bottom, 16)};
        }
    }
};

// Masked gathers of each lane's corners. Paired: samples lie side by side,
// so one gather per row fetches both of its corners.
template <class Sample, bool Paired>
class GatherPath {
public:
    GatherPath(const RemapJob& job, std::ptrdiff_t guardOffset) : source_(job, guardOffset) {}

    // The group plane after plane; false, with nothing written, when a
    // gather would read past the plane's memory.
    template <class Store>
    [[gnu::always_inline]] bool remap(const RemapJob& job, int32_t planes, const PixelGroup& group,
                                      const Store& store) const {
        const zrbBase::PlaneAccess& first = job.input[0];
        for (int32_t p = 0; p < planes; ++p) {
            prefetchBelow(job.input[p].base, group.x0, group.y0, first.xinc, first.yinc);
        }
        const __m256i valid = source_.valid(group.x0, group.y0);
        const __m256i offset = source_.offsetOf(group.x0, group.y0);
        if (source_.reachesEnd(valid, offset)) {
            return false;
        }
        for (int32_t p = 0; p < planes; ++p) {
            const Corners samples = corners(job.input[p].base, offset, valid);
            store(p, truncatedValid<Sample>(group.blend(samples), valid));
        }
        return true;
    }

private:
    SourceGeometry source_;

    [[gnu::always_inline]] Corners corners(const std::byte* base, __m256i offset,
                                           __m256i valid) const {
        if constexpr (Paired) {
            const __m256i top = gather(base, offset, valid);
            const __m256i bottom = gather(base, _mm256_add_epi32(offset, source_.yinc), valid);
            return {lowBits<Sample>(top), highSample<Sample>(top), lowBits<Sample>(bottom),
                    highSample<Sample>(bottom)};
        } else {
            const Corners words = source_.gatherCorners(base, offset, valid);
            return {lowBits<Sample>(words.p00), lowBits<Sample>(words.p10),
                    lowBits<Sample>(words.p01), lowBits<Sample>(words.p11)};
        }
    }
};

// All planes share their increments here, so corners, offsets and weights
// are computed once per pixel for all of them.
// Planes is the plane count when known at compile time (0: job.planes), so
// the loops over planes unroll.
template <class Sample, bool Paired, int32_t Planes, bool Contiguous = false>
void remapShared(const RemapJob& job, std::ptrdiff_t guardOffset) {
    const int32_t planes = Planes > 0 ? Planes : job.planes;
    const GroupTarget<Sample, Contiguous> target{targetIncrement<Sample>(job.output[0].xinc)};
    const std::ptrdiff_t outYinc = targetIncrement<Sample>(job.output[0].yinc);
    // Kept local: the byte stores below could otherwise alias the job.
    const int32_t outputWidth = job.outputWidth;
    const WindowPath<Sample> windows(job);
    const GatherPath<Sample, Paired> gathers(job, guardOffset);

    for (int32_t r = job.firstRow; r < job.firstRow + job.rowCount; ++r) {
        const OutputRow row(job, planes, r, outYinc);
        int32_t u = 0;
        for (; u + 8 <= outputWidth; u += 8) {
            const PixelGroup group(row, u);
            prefetchAhead(row, planes, u, target.xinc);
            const auto store = [&](int32_t p, __m256i samples) __attribute__((always_inline)) {
                target.store(row, p, u, samples);
            };
            if (Paired && windows.remap(job, planes, group, store)) {
                continue;
            }
            // Groups at the end of the plane's memory are rare; saying so keeps
            // the loop's values in registers rather than around the call.
            if (!gathers.remap(job, planes, group, store)) [[unlikely]] {
                remapOneByOne<Sample>(job, planes, row, target.xinc, u, u + 8);
            }
        }
        remapOneByOne<Sample>(job, planes, row, target.xinc, u, outputWidth);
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
    // Planes whose samples lie side by side read row windows where the map
    // is smooth and pair their gathers elsewhere; planes too small for a
    // window gather each corner on its own.
    if (in.xinc == static_cast<std::ptrdiff_t>(sizeof(Sample)) && WindowPath<Sample>::fits(job)) {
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
