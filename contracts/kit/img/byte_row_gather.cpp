/*
 * Plans once, per set of offsets, which 16-target runs a byte shuffle can serve and which targets
 * must be copied one at a time, then copies rows with that plan. The constructor checks each run's
 * source span against the row length and the four-chunk limit. gather uses the shuffle runs only
 * when SSSE3 is present and then fills the leftover targets; without SSSE3 it copies every target
 * byte by byte.
 */
#include "byte_row_gather.h"

#include <algorithm>

namespace Contracts::Kit {

namespace {

bool haveSsse3() {
#if defined(ZRKIT_HAVE_SSSE3)
    // The processor check runs once and is cached; builds without SSSE3 code always answer false.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
#else
    return false;
#endif
}

}  // namespace

ByteRowGather::ByteRowGather(std::span<const std::ptrdiff_t> offsets, std::ptrdiff_t rowBytes)
    : offsets_(offsets.begin(), offsets.end()) {
    const auto count = static_cast<std::ptrdiff_t>(offsets_.size());
    std::ptrdiff_t x = 0;
    for (; x + kRun <= count; x += kRun) {
        const std::ptrdiff_t base = offsets_[x];
        // Example: offsets 10, 12, …, 40 give base 10, span 31 and chunks (31 + 15) / 16 = 2.
        const std::ptrdiff_t span = offsets_[x + kRun - 1] - base + 1;
        const int chunks = static_cast<int>((span + kRun - 1) / kRun);
        // A run falls back to bytes if its offsets fall (span < 1), need more than four chunks,
        // start below zero, or would load past rowBytes.
        if (span < 1 || chunks > kMaxChunks || base < 0 || base + chunks * kRun > rowBytes) {
            for (std::ptrdiff_t i = x; i < x + kRun; ++i) {
                scalarTargets_.push_back(i);
            }
            continue;
        }
        Run run{x, base, chunks, {}};
        for (auto& lanes : run.lanes) {
            std::fill(std::begin(lanes), std::end(lanes), uint8_t{0x80});
        }
        for (int lane = 0; lane < kRun; ++lane) {
            const std::ptrdiff_t at = offsets_[x + lane] - base;
            // A byte at distance at from base goes to chunk at / 16, index at % 16; at 20 lands in
            // chunk 1, index 4. Lanes left at 0x80 shuffle to zero, so they do not disturb the OR
            // of chunks.
            run.lanes[at / kRun][lane] = static_cast<uint8_t>(at % kRun);
        }
        runs_.push_back(run);
    }
    for (; x < count; ++x) {
        scalarTargets_.push_back(x);
    }
}

void ByteRowGather::gather(const std::byte* sourceRow, std::byte* targetRow) const {
    if (!haveSsse3()) {
        gatherScalar(sourceRow, targetRow);
        return;
    }
#if defined(ZRKIT_HAVE_SSSE3)
    gatherRunsSsse3(runs_.data(), runs_.size(), sourceRow, targetRow);
#endif
    for (const std::ptrdiff_t x : scalarTargets_) {
        targetRow[x] = sourceRow[offsets_[static_cast<std::size_t>(x)]];
    }
}

void ByteRowGather::gatherScalar(const std::byte* sourceRow, std::byte* targetRow) const {
    const std::size_t count = offsets_.size();
    for (std::size_t x = 0; x < count; ++x) {
        targetRow[x] = sourceRow[offsets_[x]];
    }
}

}  // namespace Contracts::Kit
