// AVX2 kernel for interleaved planes of at most four bytes per pixel: one
// fetch per corner delivers every plane's sample, and an interleaved target
// is written whole pixels at a time.
#include "remap_avx2_support.h"

namespace Zrb::Core2D::Avx2 {
namespace {

// Writes eight pixels of packed samples (plane p in bits p * sample size).
void storePixels(std::byte* target, int32_t pixelBytes, __m256i pixels) {
    if (pixelBytes == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), pixels);
        return;
    }
    // Three bytes per pixel: drop every fourth byte within each half.
    const __m256i compact = _mm256_shuffle_epi8(
        pixels, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m128i low = _mm256_castsi256_si128(compact);
    const __m128i high = _mm256_extracti128_si256(compact, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), low);
    const int32_t lowTail = _mm_extract_epi32(low, 2);
    std::memcpy(target + 8, &lowTail, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 12), high);
    const int32_t highTail = _mm_extract_epi32(high, 2);
    std::memcpy(target + 20, &highTail, 4);
}

}  // namespace

// Interleaved planes of at most four bytes per pixel: one gather per corner
// fetches every plane's sample at once.
template <class Sample>
bool interleaved(const RemapJob& job, bool input) {
    const std::ptrdiff_t size = sizeof(Sample);
    if (job.planes < 2 || job.planes * size > 4) {
        return false;
    }
    for (int32_t p = 0; p < job.planes; ++p) {
        const std::byte* base = input ? job.input[p].base : job.output[p].base;
        const std::byte* first = input ? job.input[0].base : job.output[0].base;
        const std::ptrdiff_t xinc =
            input ? job.input[0].xinc : targetIncrement<Sample>(job.output[0].xinc);
        if (base != first + p * size || xinc != job.planes * size) {
            return false;
        }
    }
    return true;
}

namespace {

// Byte shuffles that move plane p's sample of each lane's pixel into the
// lane's low bytes and clear the rest.
template <class Sample, int32_t Planes>
struct PlaneSamples {
    __m256i control[kMaxPlanes] = {};

    PlaneSamples() {
        for (int32_t p = 0; p < Planes; ++p) {
            alignas(32) int8_t bytes[32];
            for (int i = 0; i < 32; ++i) {
                const int inLane = i % 4;
                bytes[i] =
                    inLane < static_cast<int>(sizeof(Sample))
                        ? static_cast<int8_t>((i % 16) - inLane + p * sizeof(Sample) + inLane)
                        : static_cast<int8_t>(-128);
            }
            control[p] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        }
    }

    // Plane p's samples of the four corner pixels.
    Corners of(const Corners& pixels, int32_t p) const {
        const auto sample = [&](__m256i g) { return _mm256_shuffle_epi8(g, control[p]); };
        return {sample(pixels.p00), sample(pixels.p10), sample(pixels.p01), sample(pixels.p11)};
    }
};

// Pixels of three bytes: each half of the group (four pixels) usually
// spans at most four neighbouring source pixels, one 16-byte window per
// row and half; byte shuffles then deliver what the gathers would.
class PixelWindows {
public:
    PixelWindows(const RemapJob& job, std::ptrdiff_t maxOffset)
        : base_(job.input[0].base),
          rowStep_(job.input[0].yinc),
          windowReach_(15 + std::max<std::ptrdiff_t>(0, 2 * rowStep_)),
          maxOffset_(maxOffset),
          inputHeight_(job.inputHeight) {}

    // The words of every lane's four corner pixels, when all lanes are valid,
    // each half's corners lie within four pixels right of its first lane's
    // and within two rows, and the windows inside the plane.
    [[gnu::always_inline]] bool fetch(__m256i x0, __m256i y0, __m256i valid,
                                      Corners& pixels) const {
        const __m256i left =
            _mm256_permutevar8x32_epi32(x0, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
        const __m256i topRow =
            _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(y0)),
                             _mm256_permutevar8x32_epi32(y0, _mm256_set1_epi32(7)));
        const __m256i column = _mm256_sub_epi32(x0, left);
        const __m256i row = _mm256_sub_epi32(y0, topRow);
        const __m256i oneRow = _mm256_set1_epi32(1);
        const __m256i inWindow = _mm256_and_si256(
            valid, _mm256_and_si256(atMost(column, _mm256_set1_epi32(3)), atMost(row, oneRow)));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(inWindow)) != 0xFF) {
            return false;
        }
        const int32_t y = _mm256_cvtsi256_si32(topRow);
        const std::ptrdiff_t startLow = _mm256_cvtsi256_si32(x0) * std::ptrdiff_t{3} + y * rowStep_;
        const std::ptrdiff_t startHigh =
            _mm256_extract_epi32(x0, 4) * std::ptrdiff_t{3} + y * rowStep_;
        if (y + 2 >= inputHeight_ || std::max(startLow, startHigh) + windowReach_ > maxOffset_) {
            return false;
        }
        // Bytes 3c .. 3c+2 (corner) and 3c+3 .. 3c+5 (its right neighbour).
        const __m256i c3 = _mm256_add_epi32(column, _mm256_add_epi32(column, column));
        const __m256i corner = _mm256_add_epi32(
            _mm256_or_si256(c3,
                            _mm256_or_si256(_mm256_slli_epi32(c3, 8), _mm256_slli_epi32(c3, 16))),
            _mm256_set1_epi32(static_cast<int32_t>(0x80020100u)));
        const __m256i right = _mm256_add_epi32(corner, _mm256_set1_epi32(0x030303));
        const auto window = [&](std::ptrdiff_t k) {
            const __m128i low =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_ + startLow + k * rowStep_));
            const __m128i high =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base_ + startHigh + k * rowStep_));
            return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        };
        const __m256i w0 = window(0);
        const __m256i w1 = window(1);
        pixels = {_mm256_shuffle_epi8(w0, corner), _mm256_shuffle_epi8(w0, right),
                  _mm256_shuffle_epi8(w1, corner), _mm256_shuffle_epi8(w1, right)};
        if (!_mm256_testz_si256(row, row)) {
            // Lanes one row further down take their pairs from rows 1 and 2.
            const __m256i w2 = window(2);
            const __m256i lower = _mm256_cmpeq_epi32(row, oneRow);
            pixels.p00 = _mm256_blendv_epi8(pixels.p00, pixels.p01, lower);
            pixels.p10 = _mm256_blendv_epi8(pixels.p10, pixels.p11, lower);
            pixels.p01 = _mm256_blendv_epi8(pixels.p01, _mm256_shuffle_epi8(w2, corner), lower);
            pixels.p11 = _mm256_blendv_epi8(pixels.p11, _mm256_shuffle_epi8(w2, right), lower);
        }
        return true;
    }

private:
    const std::byte* base_;
    std::ptrdiff_t rowStep_;
    std::ptrdiff_t windowReach_;
    std::ptrdiff_t maxOffset_;
    int32_t inputHeight_;
};

// Blends each plane's samples of a group and writes them: plane by plane,
// or with Packed whole pixels at a time into an interleaved target.
template <class Sample, int32_t Planes, bool Packed>
struct PixelTarget {
    PlaneSamples<Sample, Planes> samplesOf;
    std::ptrdiff_t xinc;

    // complete: every lane's neighbourhood lies inside the input.
    [[gnu::always_inline]] void write(const OutputRow& row, int32_t u, const PixelGroup& group,
                                      const Corners& pixels, bool complete, __m256i valid) const {
        __m256i packed = _mm256_setzero_si256();
        for (int32_t p = 0; p < Planes; ++p) {
            const __m256 value = group.blend(samplesOf.of(pixels, p));
            const __m256i samples =
                complete ? truncated(value) : truncatedValid<Sample>(value, valid);
            if constexpr (Packed) {
                const __m128i shift =
                    _mm_cvtsi32_si128(p * 8 * static_cast<int32_t>(sizeof(Sample)));
                packed = _mm256_or_si256(packed, _mm256_sll_epi32(samples, shift));
            } else {
                store8<Sample>(row.target[p] + u * xinc, xinc, samples);
            }
        }
        if constexpr (Packed) {
            storePixels(row.target[0] + u * xinc, Planes * static_cast<int32_t>(sizeof(Sample)),
                        packed);
        }
    }
};

// Planes is the plane count; with Packed the target is interleaved too and
// written whole pixels at a time.
template <class Sample, int32_t Planes, bool Packed>
void remapPixels(const RemapJob& job, std::ptrdiff_t guardOffset, std::ptrdiff_t maxOffset) {
    const zrbBase::PlaneAccess& first = job.input[0];
    const std::ptrdiff_t outYinc = targetIncrement<Sample>(job.output[0].yinc);
    const PixelTarget<Sample, Planes, Packed> target{{},
                                                     targetIncrement<Sample>(job.output[0].xinc)};
    const SourceGeometry source(job, guardOffset);
    const PixelWindows windows(job, maxOffset);
    constexpr bool threeBytePixels = Planes * sizeof(Sample) == 3;

    for (int32_t r = job.firstRow; r < job.firstRow + job.rowCount; ++r) {
        const OutputRow row(job, Planes, r, outYinc);
        int32_t u = 0;
        for (; u + 8 <= job.outputWidth; u += 8) {
            const PixelGroup group(row, u);
            prefetchBelow(first.base, group.x0, group.y0, first.xinc, first.yinc);
            prefetchAhead(row, Packed ? 1 : Planes, u, target.xinc);
            const __m256i valid = source.valid(group.x0, group.y0);
            Corners pixels;
            const bool complete =
                threeBytePixels && windows.fetch(group.x0, group.y0, valid, pixels);
            if (!complete) {
                const __m256i offset = source.offsetOf(group.x0, group.y0);
                if (source.reachesEnd(valid, offset)) {
                    remapOneByOne<Sample>(job, Planes, row, target.xinc, u, u + 8);
                    continue;
                }
                pixels = source.gatherCorners(first.base, offset, valid);
            }
            target.write(row, u, group, pixels, complete, valid);
        }
        remapOneByOne<Sample>(job, Planes, row, target.xinc, u, job.outputWidth);
    }
}

}  // namespace

template <class Sample>
void remapInterleaved(const RemapJob& job, std::ptrdiff_t guardOffset, std::ptrdiff_t maxOffset) {
    // Whole pixels are written for three and four bytes; two go plane by plane.
    const bool packed = interleaved<Sample>(job, false) && job.planes * sizeof(Sample) >= 3;
    if constexpr (sizeof(Sample) == 1) {
        switch (job.planes * 2 + (packed ? 1 : 0)) {
            case 4:
                return remapPixels<Sample, 2, false>(job, guardOffset, maxOffset);
            case 6:
                return remapPixels<Sample, 3, false>(job, guardOffset, maxOffset);
            case 7:
                return remapPixels<Sample, 3, true>(job, guardOffset, maxOffset);
            case 8:
                return remapPixels<Sample, 4, false>(job, guardOffset, maxOffset);
            default:
                return remapPixels<Sample, 4, true>(job, guardOffset, maxOffset);
        }
    } else {
        return packed ? remapPixels<Sample, 2, true>(job, guardOffset, maxOffset)
                      : remapPixels<Sample, 2, false>(job, guardOffset, maxOffset);
    }
}

template bool interleaved<uint8_t>(const RemapJob&, bool);
template bool interleaved<uint16_t>(const RemapJob&, bool);
template void remapInterleaved<uint8_t>(const RemapJob&, std::ptrdiff_t, std::ptrdiff_t);
template void remapInterleaved<uint16_t>(const RemapJob&, std::ptrdiff_t, std::ptrdiff_t);

}  // namespace Zrb::Core2D::Avx2
