// Image runs through the exports on kit images: results, layouts, the
// threading table, the order of the checks, and handle misuse.
#include <gtest/gtest.h>

#include <cstring>

#include "ZRCore2D.h"
#include "core2d_test_support.h"
#include "remap_kernels.h"
#include "run_plan.h"
#include "undist_filter.h"
#include "zrbBase/published_object.h"
#include "zrbBase/recorded_error.h"

namespace Zrb::Core2D::Test {
namespace {

// The export's two failure codes used below: general failure and invalid argument.
constexpr int32_t kFail = static_cast<int32_t>(0x80000001);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80000002);
constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

// A short focal length on the 64×48 test image with all five coefficients non-zero, so sources
// fall between pixels.
Calibration strongLens() {
    Calibration c;
    c.fx = c.fy = 60, c.cx = 32.3, c.cy = 23.8;
    c.k1 = -0.2, c.k2 = 0.05, c.k3 = 0.01, c.p1 = 0.004, c.p2 = -0.003;
    return c;
}

// Pairs the handle with the output size the create call reported, which is smaller than the input
// after a crop.
struct Filter {
    Handle handle;
    int32_t width = 0;
    int32_t height = 0;
};

// Always uses interpolation 1, the only mode creation accepts. On failure the recorded error text
// is printed alongside the expectation.
Filter createFilter(const Calibration& c, int32_t w, int32_t h, bool crop) {
    Filter f;
    EXPECT_EQ(ZRC2DCreateUndistortionFilter(c.text().c_str(), w, h, crop ? 1 : 0, 1, f.handle.out(),
                                            &f.width, &f.height),
              0)
        << zrbBase::readRecordedError().text;
    return f;
}

// The export takes the output handle by address, so a local copy is passed. A null address is
// tested separately.
int32_t run(const Filter& f, int32_t threading, const Handle& in, const Handle& out) {
    const ZRCImgHandle output = out.get();
    return ZRC2DUndistortionFilterRun(f.handle.get(), threading, in.get(), &output);
}

// Plane p gets seed + p, so planes differ and a swapped plane shows. The data type follows the
// sample size.
template <class Sample>
Handle randomImage(int32_t w, int32_t h, int32_t planes, uint32_t layout, uint32_t seed) {
    Handle image =
        makeImage(w, h, planes, sizeof(Sample) == 1 ? ZRCIMG_DT_UINT8 : ZRCIMG_DT_UINT16, layout);
    for (int32_t p = 0; p < planes; ++p) {
        writePlane(image, p, randomSamples<Sample>(size_t(w) * h, seed + p));
    }
    return image;
}

// What the filter must produce, from the scalar kernel over plain planes.
template <class Sample>
std::vector<Sample> expectedPlane(const Handle& input, int32_t plane, const Calibration& c,
                                  bool crop) {
    // Makes UndistFilter constructible here, as TestFilter does in the map tests.
    struct Probe : UndistFilter {
        using UndistFilter::UndistFilter;
        int32_t GetInterfaces(ZRB::InterfaceEntry*, std::size_t*) override { return 0; }
    };
    const int32_t w = ZRCImgWidth(input.get());
    const int32_t h = ZRCImgHeight(input.get());
    // Same size, crop and calibration as the filter under test, so the reference comes from the
    // same maps.
    Probe filter(w, h, crop, 1);
    filter.parseCalibration(c.text().c_str());
    filter.buildMaps();
    std::vector<Sample> source = readPlane<Sample>(input, plane);
    std::vector<Sample> target(size_t(filter.outputWidth()) * filter.outputHeight());
    // Uses plain contiguous buffers whose stride is one row of samples: w for the input, the
    // possibly cropped width for the output. Layout and threading thus play no part in the
    // reference.
    RemapJob job = RemapJob::overMap(filter.sourceX().data(), filter.sourceY().data(),
                                     filter.outputWidth(), filter.outputHeight(), w, h);
    job.planes = 1;
    job.input[0] = {reinterpret_cast<std::byte*>(source.data()), sizeof(Sample),
                    static_cast<std::ptrdiff_t>(sizeof(Sample)) * w};
    job.output[0] = {reinterpret_cast<std::byte*>(target.data()), sizeof(Sample),
                     static_cast<std::ptrdiff_t>(sizeof(Sample)) * filter.outputWidth()};
    sizeof(Sample) == 1 ? remapRowsScalar8(job) : remapRowsScalar16(job);
    return target;
}

// The last column and row have no right or lower neighbour inside the input. They come out 0,
// overwriting the fill of 77; everything else is an exact copy.
TEST(Run, IdentityCopiesAllButTheLastColumnAndRow) {
    const Filter filter = createFilter(identityCalibration(), 9, 7, false);
    const Handle in = randomImage<uint8_t>(9, 7, 1, ZRCIMG_LAYOUT_PLANAR, 3);
    const Handle out = makeImage(9, 7, 1, ZRCIMG_DT_UINT8);
    ZRCImgFill(out.get(), -1, 77);
    ASSERT_EQ(run(filter, 0, in, out), 0);
    const auto source = readPlane<uint8_t>(in, 0);
    const auto target = readPlane<uint8_t>(out, 0);
    for (int32_t v = 0; v < 7; ++v) {
        for (int32_t u = 0; u < 9; ++u) {
            const uint8_t expected = (u < 8 && v < 6) ? source[v * 9 + u] : 0;
            ASSERT_EQ(target[v * 9 + u], expected) << u << "," << v;
        }
    }
}

// The crop keeps 8×6 (right is 8, so 8-(-1)-1). Output row v, stride 8, must equal the first 8
// samples of input row v, stride 9.
TEST(Run, IdentityWithCropGivesTheInputWithoutItsLastColumnAndRow) {
    const Filter filter = createFilter(identityCalibration(), 9, 7, true);
    ASSERT_EQ(filter.width, 8);
    ASSERT_EQ(filter.height, 6);
    const Handle in = randomImage<uint16_t>(9, 7, 1, ZRCIMG_LAYOUT_PLANAR, 4);
    const Handle out = makeImage(8, 6, 1, ZRCIMG_DT_UINT16);
    ASSERT_EQ(run(filter, 0, in, out), 0);
    const auto source = readPlane<uint16_t>(in, 0);
    const auto target = readPlane<uint16_t>(out, 0);
    for (int32_t v = 0; v < 6; ++v) {
        for (int32_t u = 0; u < 8; ++u) {
            ASSERT_EQ(target[v * 8 + u], source[v * 9 + u]) << u << "," << v;
        }
    }
}

// Layout flags, plane count, 16- or 8-bit samples, and whether to crop.
struct LayoutCase {
    const char* name;
    uint32_t layout;
    int32_t planes;
    bool sixteen;
    bool crop;
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

template <class Sample>
void checkLayout(const LayoutCase& c) {
    const Calibration lens = strongLens();
    const Filter filter = createFilter(lens, kW, kH, c.crop);
    const Handle in = randomImage<Sample>(kW, kH, c.planes, c.layout, 11);
    const uint32_t type = sizeof(Sample) == 1 ? ZRCIMG_DT_UINT8 : ZRCIMG_DT_UINT16;
    // 0, 2, 4, -1 and 16 are accepted threading values; 1, 3, 32 and -2 are rejected below. A
    // fresh output for each run keeps one run's result from showing in the next.
    for (const int32_t threading : {0, 2, 4, -1, 16}) {
        const Handle out = makeImage(filter.width, filter.height, c.planes, type, c.layout);
        ASSERT_EQ(run(filter, threading, in, out), 0) << zrbBase::readRecordedError().text;
        for (int32_t p = 0; p < c.planes; ++p) {
            ASSERT_EQ(readPlane<Sample>(out, p), expectedPlane<Sample>(in, p, lens, c.crop))
                << "plane " << p << " threading " << threading;
        }
    }
}

TEST_P(Layouts, EveryThreadingGivesTheReferenceResult) {
    GetParam().sixteen ? checkLayout<uint16_t>(GetParam()) : checkLayout<uint8_t>(GetParam());
}

// Planar, interleaved and bottom-up layouts, alone and combined, with both sample sizes, with and
// without crop.
INSTANTIATE_TEST_SUITE_P(
    Images, Layouts,
    testing::Values(LayoutCase{"Mono8", ZRCIMG_LAYOUT_PLANAR, 1, false, false},
                    LayoutCase{"Mono16Cropped", ZRCIMG_LAYOUT_PLANAR, 1, true, true},
                    LayoutCase{"ThreePlanes8", ZRCIMG_LAYOUT_PLANAR, 3, false, false},
                    LayoutCase{"Interleaved3x8", ZRCIMG_LAYOUT_INTERLEAVED, 3, false, false},
                    LayoutCase{"Interleaved4x16Cropped", ZRCIMG_LAYOUT_INTERLEAVED, 4, true, true},
                    LayoutCase{"BottomUp8", ZRCIMG_LAYOUT_BOTTOM_UP, 1, false, false},
                    LayoutCase{"BottomUpInterleaved3x8",
                               ZRCIMG_LAYOUT_BOTTOM_UP | ZRCIMG_LAYOUT_INTERLEAVED, 3, false, true},
                    LayoutCase{"BottomUpInterleaved3x16",
                               ZRCIMG_LAYOUT_BOTTOM_UP | ZRCIMG_LAYOUT_INTERLEAVED, 3, true,
                               false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Bottom-up input into planar and interleaved outputs, with different threading. Plane contents
// must not depend on how either image stores them.
TEST(Run, DifferentInputAndOutputLayoutsAgree) {
    const Filter filter = createFilter(strongLens(), kW, kH, false);
    const Handle in = randomImage<uint8_t>(kW, kH, 3, ZRCIMG_LAYOUT_BOTTOM_UP, 5);
    const Handle planar = makeImage(kW, kH, 3, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR);
    const Handle interleaved = makeImage(kW, kH, 3, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_INTERLEAVED);
    ASSERT_EQ(run(filter, 0, in, planar), 0);
    ASSERT_EQ(run(filter, 4, in, interleaved), 0);
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(readPlane<uint8_t>(planar, p), readPlane<uint8_t>(interleaved, p));
    }
}

// In the table, threads are a whole multiple of the plane count: 4 on 3 planes gives 3, 8 gives 6,
// and 2 gives 0, meaning the calling thread. Rows per chunk are height/threads/8 clamped to 1..16,
// for example 48/2/8 = 3, 48/6/8 = 1, 5/2/8 → 1 and 2048/2/8 = 128 → 16. With no threads the whole
// height is one chunk.
TEST(RunPlan, SharesThreadsOutPerPlane) {
    struct Row {
        int32_t threading, planes, height, threads, rowsPerChunk;
    };
    // Rows per chunk: an eighth of an even share, 1 to 16.
    for (const Row& r : {Row{0, 1, 48, 0, 48}, Row{2, 1, 48, 2, 3}, Row{2, 1, 5, 2, 1},
                         Row{2, 3, 48, 0, 48},  // fewer threads than planes: calling thread
                         Row{4, 3, 48, 3, 2}, Row{8, 3, 48, 6, 1}, Row{16, 1, 5, 16, 1},
                         Row{2, 1, 2048, 2, 16}, Row{4, 3, 2048, 3, 16}}) {
        const RunPlan plan = planRun(threadCountOf(r.threading), r.planes, r.height);
        EXPECT_EQ(plan.threads, r.threads) << r.threading << " on " << r.planes;
        EXPECT_EQ(plan.rowsPerChunk, r.rowsPerChunk) << r.threading << " on " << r.planes;
    }
    // What -1 yields depends on the machine, so only a non-negative count is checked.
    EXPECT_GE(threadCountOf(-1), 0);
}

// Input and output image shapes, the threading value, and the message the run must record.
struct CheckCase {
    const char* name;
    int32_t threading;
    int32_t inW, inH, inPlanes;
    uint32_t inType;
    int32_t outW, outH, outPlanes;
    uint32_t outType;
    const char* message;
};

class RunChecks : public testing::TestWithParam<CheckCase> {};

// Each case breaks several rules and expects the message of the earliest check. The order is input
// size, output size, data type, plane count, threading, then supported data type. The output,
// filled with 7, must be left unwritten; this is checked only for 8-bit outputs.
TEST_P(RunChecks, FailWithTheFirstMessageAndLeaveTheOutputAlone) {
    const CheckCase& c = GetParam();
    const Filter filter = createFilter(strongLens(), kW, kH, false);
    const Handle in = makeImage(c.inW, c.inH, c.inPlanes, c.inType);
    ZRCImgFill(in.get(), -1, 100);
    const Handle out = makeImage(c.outW, c.outH, c.outPlanes, c.outType);
    ZRCImgFill(out.get(), -1, 7);
    EXPECT_EQ(run(filter, c.threading, in, out), kFail);
    EXPECT_EQ(zrbBase::readRecordedError().text, c.message);
    if (c.outType == ZRCIMG_DT_UINT8) {
        const auto samples = readPlane<uint8_t>(out, 0);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](uint8_t s) { return s == 7; }));
    }
}

constexpr uint32_t k8 = ZRCIMG_DT_UINT8;
constexpr uint32_t k16 = ZRCIMG_DT_UINT16;
constexpr uint32_t kF = ZRCIMG_DT_FLOAT32;

// InputSize also has mismatched types and planes, DataType also has threading 3, and Threading1
// also has float samples. These overlaps are what show the order.
INSTANTIATE_TEST_SUITE_P(
    InOrder, RunChecks,
    testing::Values(
        CheckCase{"InputSize", 0, kW - 1, kH, 1, k8, kW, kH, 3, k16,
                  "Input image dimension mismatch"},
        CheckCase{"OutputSize", 0, kW, kH, 1, k8, kW, kH + 1, 3, k16,
                  "Output image dimension mismatch"},
        CheckCase{"DataType", 3, kW, kH, 1, k16, kW, kH, 3, k8,
                  "Input/output image data type mismatch"},
        CheckCase{"Planes", 3, kW, kH, 1, k8, kW, kH, 3, k8,
                  "Input/output image color type mismatch"},
        CheckCase{"Threading1", 1, kW, kH, 1, kF, kW, kH, 1, kF, "Unsupported threading type"},
        CheckCase{"Threading3", 3, kW, kH, 1, k8, kW, kH, 1, k8, "Unsupported threading type"},
        CheckCase{"Threading32", 32, kW, kH, 1, k8, kW, kH, 1, k8, "Unsupported threading type"},
        CheckCase{"ThreadingMinus2", -2, kW, kH, 1, k8, kW, kH, 1, k8,
                  "Unsupported threading type"},
        CheckCase{"FloatSamples", 0, kW, kH, 1, kF, kW, kH, 1, kF, "Unsupported image data type"},
        CheckCase{"ThirtyTwoBitSamples", 2, kW, kH, 1, ZRCIMG_DT_UINT32, kW, kH, 1,
                  ZRCIMG_DT_UINT32, "Unsupported image data type"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// The same image as input and output is an invalid argument, and so is a null output address. An
// empty input handle fails instead with the input-size message.
TEST(Run, ArgumentErrors) {
    const Filter filter = createFilter(strongLens(), kW, kH, false);
    const Handle image = makeImage(kW, kH, 1, ZRCIMG_DT_UINT8);
    EXPECT_EQ(run(filter, 0, image, image), kInvalidArgument);
    EXPECT_EQ(zrbBase::readRecordedError().text, "Input and output must be different images");
    EXPECT_EQ(ZRC2DUndistortionFilterRun(filter.handle.get(), 0, image.get(), nullptr),
              kInvalidArgument);
    EXPECT_EQ(run(filter, 0, Handle{}, image), kFail);
    EXPECT_EQ(zrbBase::readRecordedError().text, "Input image dimension mismatch");
}

TEST(Handles, MisusedHandlesAreInvalidFilterHandles) {
    const Handle image = makeImage(kW, kH, 1, ZRCIMG_DT_UINT8);
    const Handle out = makeImage(kW, kH, 1, ZRCIMG_DT_UINT8);
    Filter released = createFilter(strongLens(), kW, kH, false);
    void* stale = released.handle.get();
    released.handle.reset();

    double point[2] = {1, 2};
    const ZRCImgHandle output = out.get();
    // Null, an image handle and a released filter handle must each be rejected by both runs with
    // the same message, before the point is touched.
    for (void* handle : {static_cast<void*>(nullptr), image.get(), stale}) {
        EXPECT_EQ(ZRC2DUndistortionFilterRun(handle, 0, image.get(), &output), kInvalidArgument);
        EXPECT_EQ(zrbBase::readRecordedError().text, "Invalid filter handle given");
        EXPECT_EQ(ZRC2DUndistortionPointFilterRun(handle, point, 1, point), kInvalidArgument);
        EXPECT_EQ(zrbBase::readRecordedError().text, "Invalid filter handle given");
    }
    EXPECT_EQ(point[0], 1);
}

// A point filter is accepted by the image run, which then fails only at the input-size check. An
// image filter's point run matches the point filter's and moves the point.
TEST(Handles, EitherKindServesBothRuns) {
    Handle points;
    ASSERT_EQ(ZRC2DCreateUndistortionPointFilter(strongLens().text().c_str(), points.out()), 0);
    const Handle in = makeImage(kW, kH, 1, ZRCIMG_DT_UINT8);
    const Handle out = makeImage(kW, kH, 1, ZRCIMG_DT_UINT8);
    const ZRCImgHandle output = out.get();
    EXPECT_EQ(ZRC2DUndistortionFilterRun(points.get(), 0, in.get(), &output), kFail);
    EXPECT_EQ(zrbBase::readRecordedError().text, "Input image dimension mismatch");

    const Filter image = createFilter(strongLens(), kW, kH, false);
    double fromImage[2] = {5, 7};
    double fromPoints[2] = {5, 7};
    ASSERT_EQ(ZRC2DUndistortionPointFilterRun(image.handle.get(), fromImage, 1, fromImage), 0);
    ASSERT_EQ(ZRC2DUndistortionPointFilterRun(points.get(), fromPoints, 1, fromPoints), 0);
    EXPECT_EQ(fromImage[0], fromPoints[0]);
    EXPECT_NE(fromImage[0], 5);
}

// Creation adds one live handle, and the Filter's Handle frees it on leaving the scope.
TEST(Handles, CreationWritesOneReferenceAndReleaseFreesIt) {
    const size_t before = ZRBLiveHandleCount();
    {
        const Filter filter = createFilter(strongLens(), kW, kH, false);
        EXPECT_EQ(ZRBLiveHandleCount(), before + 1);
    }
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

TEST(Handles, NullOutPointersAreInvalidArguments) {
    const std::string text = strongLens().text();
    // Starts non-null to show that creation clears the handle slot even when it fails on a null
    // width pointer.
    void* filter = reinterpret_cast<void*>(1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(ZRC2DCreateUndistortionFilter(text.c_str(), kW, kH, 0, 1, nullptr, &w, &h),
              kInvalidArgument);
    EXPECT_EQ(ZRC2DCreateUndistortionFilter(text.c_str(), kW, kH, 0, 1, &filter, nullptr, &h),
              kInvalidArgument);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(ZRC2DCreateUndistortionFilter(text.c_str(), kW, kH, 0, 1, &filter, &w, nullptr),
              kInvalidArgument);
    EXPECT_EQ(ZRC2DCreateUndistortionPointFilter(text.c_str(), nullptr), kInvalidArgument);
}

TEST(Handles, InterfaceListAnswersOneEntry) {
    // Builds the object in a local aligned buffer with placement new, so it can be disposed
    // without freeing that memory.
    alignas(zrbBase::detail::make_shared_t<UndistFilter>)
        std::byte block[sizeof(zrbBase::detail::make_shared_t<UndistFilter>)];
    auto* object =
        ::new (block) zrbBase::detail::make_shared_t<UndistFilter>(ZRBTypeId{42}, 4, 3, false, 1);
    std::size_t count = 0;
    // A null entry array asks only for the count, which is 1.
    EXPECT_EQ(object->GetInterfaces(nullptr, &count), 0);
    EXPECT_EQ(count, 1u);
    ZRB::InterfaceEntry entry{};
    count = 0;
    // Room for 0 entries is an invalid argument. With room for 1, the entry names the type given
    // at construction and the object as an UndistFilter pointer.
    EXPECT_EQ(object->GetInterfaces(&entry, &count), kInvalidArgument);
    count = 1;
    EXPECT_EQ(object->GetInterfaces(&entry, &count), 0);
    EXPECT_EQ(entry.type, ZRBTypeId{42});
    EXPECT_EQ(entry.object, static_cast<UndistFilter*>(object));
    object->Dispose();  // destroys in place; the block stays ours
}

}  // namespace
}  // namespace Zrb::Core2D::Test
