// Compiled with -mssse3.
#include <tmmintrin.h>

#include "byte_row_gather.h"

namespace Contracts::Kit {

// Loads up to four 16-byte chunks from the run's base, shuffles each through its lane table and
// ORs the results. Each target lane is set in exactly one table and is 0x80, which shuffles to
// zero, in the rest.
void gatherRunsSsse3(const ByteRowGather::Run* runs, std::size_t count, const std::byte* sourceRow,
                     std::byte* targetRow) {
    for (std::size_t i = 0; i < count; ++i) {
        const ByteRowGather::Run& run = runs[i];
        const std::byte* source = sourceRow + run.base;
        const auto lanes = [&](int chunk) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(run.lanes[chunk]));
        };
        const auto chunk = [&](int index) {
            const __m128i bytes = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(source + index * ByteRowGather::kRun));
            return _mm_shuffle_epi8(bytes, lanes(index));
        };
        __m128i out = chunk(0);
        // The cases fall through from the highest chunk down. A one-chunk run takes default and
        // keeps only chunk 0.
        switch (run.chunks) {
            case 4:
                out = _mm_or_si128(out, chunk(3));
                [[fallthrough]];
            case 3:
                out = _mm_or_si128(out, chunk(2));
                [[fallthrough]];
            case 2:
                out = _mm_or_si128(out, chunk(1));
                break;
            default:
                break;
        }
        // An unaligned store, since targetRow plus a multiple of 16 need not be 16-byte aligned.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(targetRow + run.target), out);
    }
}

}  // namespace Contracts::Kit
