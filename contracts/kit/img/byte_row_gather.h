// Nearest-neighbour resampling of one row of byte samples:
// target[x] = source[offsets[x]], the same offsets for every row. With
// SSSE3 each run of 16 targets is shuffled out of at most 64 source bytes
// that start at the run's first offset; runs that need more, or that would
// read past the end of the source row, are copied one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Contracts::Kit {

class ByteRowGather {
public:
    static constexpr int kRun = 16;
    static constexpr int kMaxChunks = 4;

    // offsets: ascending byte offsets into a source row of rowBytes bytes.
    ByteRowGather(std::span<const std::ptrdiff_t> offsets, std::ptrdiff_t rowBytes);

    void gather(const std::byte* sourceRow, std::byte* targetRow) const;

    // A run the shuffle path serves: where its 16 source bytes start and,
    // per 16-byte source chunk, which target lane takes which byte (0x80
    // for none).
    struct Run {
        std::ptrdiff_t target;
        std::ptrdiff_t base;
        int chunks;
        alignas(16) uint8_t lanes[kMaxChunks][kRun];
    };

private:
    void gatherScalar(const std::byte* sourceRow, std::byte* targetRow) const;

    std::vector<std::ptrdiff_t> offsets_;
    std::vector<Run> runs_;
    // Targets the shuffle path leaves to the byte-at-a-time path.
    std::vector<std::ptrdiff_t> scalarTargets_;
};

// The shuffle path, compiled for SSSE3; the caller checks the processor.
void gatherRunsSsse3(const ByteRowGather::Run* runs, std::size_t count, const std::byte* sourceRow,
                     std::byte* targetRow);

}  // namespace Contracts::Kit
