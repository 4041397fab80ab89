// The remap kernels over raw planes: every layout, sample size and image size
// gives the same bits on the vector path as on the scalar one, and the
// scalar blend truncates toward zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "remap_kernels.h"
#include "zrbBase/plane_access.h"

namespace Zrb::Core2D::Test {
namespace {

// The ways the planes are stored: separate rows, samples of all planes alternating, rows stored
// last first, and rows with three extra bytes after them.
enum class Layout { Planar, Interleaved, BottomUp, PaddedRows };

// The planes of one image in a buffer of exactly the bytes they span.
struct Planes {
    // Owns every plane's bytes, and the PlaneAccess entries point into it, so it must not be
    // resized after construction.
    std::vector<std::byte> memory;
    // Only the first planes entries are set; the rest keep their value-initialised state.
    std::array<zrbBase::PlaneAccess, kMaxPlanes> plane{};

    Planes(int32_t w, int32_t h, int32_t planes, int32_t sample, Layout layout) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(w) * sample;
        std::ptrdiff_t xinc = 0;
        std::ptrdiff_t yinc = 0;
        switch (layout) {
            case Layout::Planar:
            case Layout::BottomUp:
                xinc = sample;
                yinc = row;
                break;
            case Layout::Interleaved:
                xinc = static_cast<std::ptrdiff_t>(sample) * planes;
                yinc = row * planes;
                break;
            case Layout::PaddedRows:
                xinc = sample;
                yinc = row + 3;  // odd steps, unaligned rows
                break;
        }
        // The span ends at the last sample of the last row, with no padding after it, so any read
        // past the plane leaves the buffer. Example: a 4x3 planar 16-bit plane is 2 * 8 + 4 * 2 =
        // 24 bytes, and with PaddedRows it is 2 * 11 + 8 = 30.
        const std::ptrdiff_t planeBytes = (h - 1) * yinc + w * xinc;
        // Interleaved planes share one span, each starting sample bytes after the one before. The
        // other layouts place whole planes one after another.
        memory.resize(layout == Layout::Interleaved ? planeBytes : planeBytes * planes);
        for (int32_t p = 0; p < planes; ++p) {
            std::byte* base =
                memory.data() + (layout == Layout::Interleaved ? p * sample : p * planeBytes);
            // BottomUp starts at the last stored row and steps back by yinc, so the plane's row 0
            // lies at the buffer's end.
            plane[p] = layout == Layout::BottomUp
                           ? zrbBase::PlaneAccess{base + (h - 1) * yinc, xinc, -yinc}
                           : zrbBase::PlaneAccess{base, xinc, yinc};
        }
    }
};

// The same seed always gives the same bytes, so a failing size can be rerun as it was.
void fillRandom(std::vector<std::byte>& memory, uint32_t seed) {
    std::mt19937 random(seed);
    for (auto& b : memory) {
        b = static_cast<std::byte>(random());
    }
}

// Source positions spread over and beyond the input, with some that are
// not a number or far outside, and many on the last row and column.
void randomPositions(int32_t inW, int32_t inH, std::size_t count, uint32_t seed,
                     std::vector<float>& xs, std::vector<float>& ys) {
    std::mt19937 random(seed);
    // The ranges reach 3 samples before the input and 2 past it, so many neighbourhoods are only
    // partly inside.
    std::uniform_real_distribution<float> x(-3.0f, inW + 2.0f);
    std::uniform_real_distribution<float> y(-3.0f, inH + 2.0f);
    std::uniform_int_distribution<int> kind(0, 99);
    xs.resize(count);
    ys.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = x(random);
        ys[i] = y(random);
        // Of every 100 positions, about 1 has a NaN x, 1 a far y, 1 a far negative x, 17 sit near
        // the last complete row and 10 have a whole x.
        const int k = kind(random);
        if (k == 0) {
            xs[i] = std::numeric_limits<float>::quiet_NaN();
        } else if (k == 1) {
            ys[i] = 3e12f;
        } else if (k == 2) {
            xs[i] = -3e12f;
        } else if (k < 20) {
            // Because ys / inH lies between -3 / inH and (inH + 2) / inH, y lands just around inH
            // - 2, where the 2x2 neighbourhood reaches the last row.
            ys[i] = inH - 2 + ys[i] / inH;  // the last complete row
        } else if (k < 30) {
            // The cast truncates toward zero, so x sits on sample columns, including -2, -1 and 0
            // from negative positions.
            xs[i] = static_cast<float>(static_cast<int>(xs[i]));  // whole positions
        }
    }
}

RemapJob jobFor(const Planes& in, Planes& out, int32_t planes, int32_t inW, int32_t inH,
                int32_t outW, int32_t outH, const std::vector<float>& xs,
                const std::vector<float>& ys) {
    // The job starts from the map and both image sizes; the plane count and plane accesses are
    // filled in afterwards.
    RemapJob job = RemapJob::overMap(xs.data(), ys.data(), outW, outH, inW, inH);
    job.planes = planes;
    for (int32_t p = 0; p < planes; ++p) {
        job.input[p] = in.plane[p];
        job.output[p] = out.plane[p];
    }
    return job;
}

struct KernelCase {
    const char* name;
    Layout layout;
    int32_t planes;
    int32_t sample;
    Layout outputLayout;
};

class VectorKernel : public testing::TestWithParam<KernelCase> {};

TEST_P(VectorKernel, GivesTheScalarBitsOverWholeImages) {
    // When there is no vector path, remapKernelFor gives back the scalar kernel itself, and the
    // equality check below skips the run.
    const RemapKernel fast = remapKernelFor(GetParam().sample * 8);
    const RemapKernel plain = GetParam().sample == 1 ? remapRowsScalar8 : remapRowsScalar16;
    if (fast == plain) {
        GTEST_SKIP() << "no vector kernel on this processor";
    }
    const auto [name, layout, planes, sample, outputLayout] = GetParam();
    // 15 to 17 by 3: around the smallest planes a row window fits (16 samples
    // wide for 8 bits, 17 for 16 bits, three rows high).
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {2, 2},  {3, 2},  {7, 5},   {9, 9},
                                                 {15, 3}, {16, 3}, {17, 3}, {33, 17}, {160, 120}};
    uint32_t seed = 1;
    for (const auto& [w, h] : sizes) {
        for (const int32_t extra : {0, 3}) {  // output width with and without a tail
            const int32_t outW = w + extra;
            const int32_t outH = h + 1;
            Planes in(w, h, planes, sample, layout);
            fillRandom(in.memory, ++seed);
            std::vector<float> xs, ys;
            randomPositions(w, h, static_cast<std::size_t>(outW) * outH, ++seed, xs, ys);
            if (extra == 0) {
                // A smooth map, as lenses give: the vector path then reads
                // rows of neighbouring source pixels instead of gathering.
                for (int32_t v = 0; v < outH; ++v) {
                    for (int32_t u = 0; u < outW; ++u) {
                        // Example: u = 10, v = 2 reads x = 9.77, y = 2.43, and each step along the
                        // row moves under one source pixel.
                        xs[v * outW + u] = 0.93f * u + 0.37f + 0.05f * v;
                        ys[v * outW + u] = 0.96f * v + 0.21f + 0.03f * u;
                    }
                }
            }
            Planes expected(outW, outH, planes, sample, outputLayout);
            // Both outputs start with the same filler, so any byte a kernel leaves alone, such as
            // row padding, must also match.
            std::fill(expected.memory.begin(), expected.memory.end(), std::byte{0xCD});
            Planes actual(outW, outH, planes, sample, outputLayout);
            std::fill(actual.memory.begin(), actual.memory.end(), std::byte{0xCD});
            // Both kernels run the same job. ASSERT stops at the first size that differs.
            plain(jobFor(in, expected, planes, w, h, outW, outH, xs, ys));
            fast(jobFor(in, actual, planes, w, h, outW, outH, xs, ys));
            ASSERT_EQ(expected.memory, actual.memory) << w << "x" << h << " to " << outW;
        }
    }
}

// Cutting 29 output rows into bands of 8 must give the same bytes as one whole run, as the row
// chunks of a threaded run need. This check runs even when only the scalar kernel exists.
TEST_P(VectorKernel, BandsOfRowsTogetherGiveTheWholeImage) {
    const auto [name, layout, planes, sample, outputLayout] = GetParam();
    const RemapKernel kernel = remapKernelFor(sample * 8);
    Planes in(40, 30, planes, sample, layout);
    fillRandom(in.memory, 7);
    std::vector<float> xs, ys;
    randomPositions(40, 30, 37 * 29, 8, xs, ys);
    Planes whole(37, 29, planes, sample, outputLayout);
    // Both outputs start zero-filled from the resize, so bytes the bands never reach still compare
    // equal.
    Planes banded(37, 29, planes, sample, outputLayout);
    kernel(jobFor(in, whole, planes, 40, 30, 37, 29, xs, ys));
    for (int32_t first = 0; first < 29; first += 8) {
        RemapJob band = jobFor(in, banded, planes, 40, 30, 37, 29, xs, ys);
        band.firstRow = first;
        // Bands start at 0, 8, 16 and 24; the last takes 29 - 24 = 5 rows.
        band.rowCount = std::min(8, 29 - first);
        kernel(band);
    }
    EXPECT_EQ(whole.memory, banded.memory);
}

// Most cases read and write the same layout. The InterleavedToPlanar, PlanarToInterleaved and
// BottomUp2x16 cases read one layout and write another.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VectorKernel,
    testing::Values(KernelCase{"Mono8", Layout::Planar, 1, 1, Layout::Planar},
                    KernelCase{"Mono16", Layout::Planar, 1, 2, Layout::Planar},
                    KernelCase{"ThreePlanes8", Layout::Planar, 3, 1, Layout::Planar},
                    KernelCase{"Interleaved3x8", Layout::Interleaved, 3, 1, Layout::Interleaved},
                    KernelCase{"Interleaved4x8", Layout::Interleaved, 4, 1, Layout::Interleaved},
                    KernelCase{"Interleaved2x8", Layout::Interleaved, 2, 1, Layout::Interleaved},
                    KernelCase{"Interleaved2x16", Layout::Interleaved, 2, 2, Layout::Interleaved},
                    KernelCase{"Interleaved4x16", Layout::Interleaved, 4, 2, Layout::Interleaved},
                    KernelCase{"InterleavedToPlanar3x8", Layout::Interleaved, 3, 1, Layout::Planar},
                    KernelCase{"PlanarToInterleaved3x8", Layout::Planar, 3, 1, Layout::Interleaved},
                    KernelCase{"BottomUp8", Layout::BottomUp, 1, 1, Layout::BottomUp},
                    KernelCase{"BottomUp2x16", Layout::BottomUp, 2, 2, Layout::Planar},
                    KernelCase{"PaddedRows8", Layout::PaddedRows, 1, 1, Layout::PaddedRows},
                    KernelCase{"PaddedRows16", Layout::PaddedRows, 2, 2, Layout::PaddedRows}),
    [](const testing::TestParamInfo<KernelCase>& info) { return info.param.name; });

// Groups whose eight corners lie close together read whole source rows at
// once. Placing such a group at every corner of a plane sized exactly to its
// samples shows (under AddressSanitizer) that no read leaves the plane, and
// the bits still match the scalar path, at the image's edges too.
TEST(VectorKernelEdges, CompactGroupsAnywhereStayInsideThePlane) {
    for (const int32_t sample : {1, 2}) {
        const RemapKernel fast = remapKernelFor(sample * 8);
        const RemapKernel plain = sample == 1 ? remapRowsScalar8 : remapRowsScalar16;
        for (const Layout layout : {Layout::Planar, Layout::BottomUp, Layout::PaddedRows}) {
            constexpr int32_t w = 24, h = 5;
            Planes in(w, h, 1, sample, layout);
            fillRandom(in.memory, 11);
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    std::vector<float> xs(8), ys(8);
                    for (int i = 0; i < 8; ++i) {
                        xs[i] = x + 0.3f + 1.7f * i;        // columns x .. x + 12
                        ys[i] = y + (i < 4 ? 0.4f : 1.2f);  // two row pairs
                    }
                    // An output row of eight pixels, one group for the vector path.
                    Planes expected(8, 1, 1, sample, Layout::Planar);
                    Planes actual(8, 1, 1, sample, Layout::Planar);
                    plain(jobFor(in, expected, 1, w, h, 8, 1, xs, ys));
                    fast(jobFor(in, actual, 1, w, h, 8, 1, xs, ys));
                    ASSERT_EQ(expected.memory, actual.memory)
                        << sample * 8 << "-bit, layout " << static_cast<int>(layout) << ", corner "
                        << x << "," << y;
                }
            }
        }
    }
}

// Kernels by name, so every blend rule is checked on every path.
std::vector<std::pair<const char*, RemapKernel>> kernels(int32_t bits) {
    // The scalar kernel is always listed first, and the vector kernel is added only when it is a
    // different function.
    std::vector<std::pair<const char*, RemapKernel>> list{
        {"scalar", bits == 8 ? remapRowsScalar8 : remapRowsScalar16}};
    if (remapKernelFor(bits) != list[0].second) {
        list.emplace_back("vector", remapKernelFor(bits));
    }
    return list;
}

// A 2x2 input and one output row of eight identical pixels, so the vector
// path takes a whole group.
template <class Sample>
std::vector<Sample> blend(RemapKernel kernel, std::array<Sample, 4> input, float sx, float sy) {
    // A 2x2 input holds one complete neighbourhood, and only for positions with 0 <= x < 1 and 0
    // <= y < 1.
    Planes in(2, 2, 1, sizeof(Sample), Layout::Planar);
    std::memcpy(in.memory.data(), input.data(), sizeof input);
    Planes out(8, 1, 1, sizeof(Sample), Layout::Planar);
    // The output starts at 0x5A per sample, so a pixel the kernel never wrote would not read as
    // the expected blend or as 0.
    std::vector<Sample> samples(8, 0x5A);
    std::memcpy(out.memory.data(), samples.data(), out.memory.size());
    const std::vector<float> xs(8, sx), ys(8, sy);
    kernel(jobFor(in, out, 1, 2, 2, 8, 1, xs, ys));
    std::memcpy(samples.data(), out.memory.data(), out.memory.size());
    return samples;
}

struct BlendCase {
    int32_t bits;
    // Inputs are held as 16-bit values for both widths; blendCase narrows them for 8-bit kernels
    // and widens the result back for comparison.
    std::array<uint16_t, 4> input;
    float sx, sy;
    uint16_t expected;
};

template <class Sample>
std::vector<uint16_t> blendCase(RemapKernel kernel, const BlendCase& c) {
    std::array<Sample, 4> input{};
    std::copy(c.input.begin(), c.input.end(), input.begin());
    const std::vector<Sample> out = blend<Sample>(kernel, input, c.sx, c.sy);
    return {out.begin(), out.end()};
}

TEST(KernelBlend, TruncatesTowardZeroWithoutRoundingOrClamping) {
    // For {1000, 2000, 3000, 4000} at (0.25, 0.5), the top row gives 1250, the bottom row gives
    // 3250 and the midpoint gives 2250. Inputs that are all at the maximum must come out at the
    // maximum.
    const BlendCase cases[] = {
        {8, {127, 128, 0, 0}, 0.99f, 0.0f, 127},  // 127 * 0.01 + 128 * 0.99 = 127.99
        {8, {255, 255, 255, 255}, 0.5f, 0.5f, 255},
        {16, {65535, 65535, 65535, 65535}, 0.5f, 0.5f, 65535},
        {16, {1000, 2000, 3000, 4000}, 0.25f, 0.5f, 2250},
    };
    for (const BlendCase& c : cases) {
        for (const auto& [name, kernel] : kernels(c.bits)) {
            EXPECT_EQ(c.bits == 8 ? blendCase<uint8_t>(kernel, c) : blendCase<uint16_t>(kernel, c),
                      std::vector<uint16_t>(8, c.expected))
                << name << ", " << c.bits << "-bit, expecting " << c.expected;
        }
    }
}

// No position here has a full 2x2 neighbourhood: x or y at 1 needs a third column or row, and
// negatives, NaN and 1e20 fall outside the input. All eight pixels must become 0 instead of
// keeping the filler.
TEST(KernelBlend, CornersWithoutACompleteNeighbourhoodGiveZero) {
    for (const auto& [name, kernel] : kernels(8)) {
        for (const auto& [sx, sy] : {std::pair{1.0f, 0.0f},
                                     {0.0f, 1.0f},
                                     {-0.5f, 0.0f},
                                     {0.0f, -0.01f},
                                     {std::nanf(""), 0.0f},
                                     {0.0f, 1e20f}}) {
            EXPECT_EQ(blend<uint8_t>(kernel, {9, 9, 9, 9}, sx, sy), std::vector<uint8_t>(8, 0))
                << name << " at " << sx << "," << sy;
        }
    }
}

}  // namespace
}  // namespace Zrb::Core2D::Test
