// Map building: the lens model's values, the crop rule and creation errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ZRCore2D.h"
#include "core2d_test_support.h"
#include "lens_batch.h"
#include "undist_filter.h"
#include "zrbBase/recorded_error.h"

namespace Zrb::Core2D::Test {
namespace {

// Lets the tests construct UndistFilter, parse a calibration and build its maps directly, without
// the exported create call. GetInterfaces returns 0 and touches neither argument, since no test
// here asks for interfaces.
class TestFilter : public UndistFilter {
public:
    // Parsing must come first because buildMaps builds its lens model from the parsed distortion
    // and camera matrix. Any error thrown by either step escapes the constructor.
    TestFilter(const Calibration& c, int32_t w, int32_t h, bool crop, int32_t interpolation = 1)
        : UndistFilter(w, h, crop, interpolation) {
        parseCalibration(c.text().c_str());
        buildMaps();
    }
    int32_t GetInterfaces(ZRB::InterfaceEntry*, std::size_t*) override { return 0; }
};

// With no distortion each source is the pixel's own integer position. So the corner at index v*5+u
// is (u, v), and the whole bilinear weight falls on that top-left sample.
TEST(Maps, IdentityMapsEveryPixelOntoItself) {
    const TestFilter filter(identityCalibration(), 5, 4, false);
    ASSERT_EQ(filter.outputWidth(), 5);
    ASSERT_EQ(filter.outputHeight(), 4);
    for (int32_t v = 0; v < 4; ++v) {
        for (int32_t u = 0; u < 5; ++u) {
            const std::size_t i = static_cast<std::size_t>(v) * 5 + u;
            EXPECT_EQ(filter.sourceCorner(i), (SourceCorner{u, v}));
            EXPECT_EQ(filter.bilinearWeights(i), (std::array<float, 4>{1, 0, 0, 0}));
        }
    }
}

// The last column's corner x is 4, which already reaches w-1, so right becomes 4 and the width is
// 4-(-1)-1 = 4. The last row likewise gives 3-(-1)-1 = 3, and the final pixel, index 11, looks at
// (3, 2).
TEST(Maps, IdentityCropDropsTheLastColumnAndRow) {
    const TestFilter filter(identityCalibration(), 5, 4, true);
    ASSERT_EQ(filter.outputWidth(), 4);
    ASSERT_EQ(filter.outputHeight(), 3);
    EXPECT_EQ(filter.sourceCorner(4 * 3 - 1), (SourceCorner{3, 2}));
}

TEST(Maps, PositionsFollowTheBrownConradyModel) {
    // Every coefficient distinct and large enough to matter, so a swapped or
    // misplaced one shows.
    Calibration c;
    c.fx = 1000, c.fy = 900, c.cx = 320, c.cy = 250;
    c.k1 = -0.2, c.k2 = 0.07, c.k3 = -0.01, c.p1 = 0.003, c.p2 = -0.002;
    const TestFilter filter(c, 640, 480, false);
    for (const auto& [u, v] : {std::pair{0, 0}, {639, 0}, {17, 479}, {320, 250}, {500, 100}}) {
        // Recomputes the model in double. It normalises by focal length and principal point, then
        // scales by the radial polynomial in r². It then adds the tangential shift, in which p1
        // pairs with 2xy in x and with 2y²+r² in y, and p2 the other way round.
        const double x = (u - c.cx) / c.fx;
        const double y = (v - c.cy) / c.fy;
        const double r2 = x * x + y * y;
        const double radial = 1 + c.k1 * r2 + c.k2 * r2 * r2 + c.k3 * r2 * r2 * r2;
        const double xd = x * radial + c.p2 * (2 * x * x + r2) + 2 * c.p1 * x * y;
        const double yd = y * radial + c.p1 * (2 * y * y + r2) + 2 * c.p2 * x * y;
        const std::size_t i = static_cast<std::size_t>(v) * 640 + u;
        // The tolerance of a thousandth of a pixel allows for the filter's float maps. (320, 250)
        // is the principal point, where the source is the pixel itself.
        EXPECT_NEAR(filter.sourceX()[i], c.fx * xd + c.cx, 1e-3) << u << "," << v;
        EXPECT_NEAR(filter.sourceY()[i], c.fy * yd + c.cy, 1e-3) << u << "," << v;
        const auto w = filter.bilinearWeights(i);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-6);
    }
}

TEST(Maps, CropKeepsTheBlockWhoseCornersAllHaveNeighbours) {
    Calibration c;  // pincushion: the border pixels look outside the input
    c.fx = c.fy = 200, c.cx = 50, c.cy = 40, c.k1 = 0.3, c.k2 = 0.1;
    const TestFilter whole(c, 101, 81, false);
    const TestFilter cropped(c, 101, 81, true);
    // The sentinels -1 and the image size mean no offending column or row was found. Each side
    // keeps the innermost offender over the whole image. The bounds 100 and 80 are w-1 and h-1,
    // because a corner there has no right or lower neighbour inside.
    int32_t left = -1, right = 101, top = -1, bottom = 81;
    for (int32_t v = 0; v < 81; ++v) {
        for (int32_t u = 0; u < 101; ++u) {
            const auto corner = whole.sourceCorner(static_cast<std::size_t>(v) * 101 + u);
            left = corner.x < 0 ? std::max(left, u) : left;
            right = corner.x >= 100 ? std::min(right, u) : right;
            top = corner.y < 0 ? std::max(top, v) : top;
            bottom = corner.y >= 80 ? std::min(bottom, v) : bottom;
        }
    }
    // Keeps the test from passing vacuously: the pincushion must push at least one left-border
    // source outside.
    ASSERT_GT(left, -1);
    ASSERT_EQ(cropped.outputWidth(), right - left - 1);
    ASSERT_EQ(cropped.outputHeight(), bottom - top - 1);
    for (int32_t v = 0; v < cropped.outputHeight(); ++v) {
        for (int32_t u = 0; u < cropped.outputWidth(); ++u) {
            const std::size_t from = static_cast<std::size_t>(v + top + 1) * 101 + u + left + 1;
            const std::size_t to = static_cast<std::size_t>(v) * cropped.outputWidth() + u;
            // Comparing the four bytes of each float shows the crop copies map entries rather than
            // recomputing them.
            ASSERT_EQ(std::memcmp(&cropped.sourceX()[to], &whole.sourceX()[from], 4), 0);
            ASSERT_EQ(std::memcmp(&cropped.sourceY()[to], &whole.sourceY()[from], 4), 0);
            const auto corner = cropped.sourceCorner(to);
            ASSERT_TRUE(corner.x >= 0 && corner.x < 100 && corner.y >= 0 && corner.y < 80);
        }
    }
}

// The barrel term pulls border sources inward, so no corner looks outside and the sentinels stay
// at -1, 64 and 48. The width is then 64-(-1)-1 = 64, the full size.
TEST(Maps, CropOfABarrelLensThatStaysInsideKeepsTheSize) {
    Calibration c;
    c.fx = c.fy = 100, c.cx = 31.5, c.cy = 23.5, c.k1 = -0.2, c.k2 = c.p1 = c.p2 = 0;
    const TestFilter filter(c, 64, 48, true);
    EXPECT_EQ(filter.outputWidth(), 64);
    EXPECT_EQ(filter.outputHeight(), 48);
}

// The dispatched row function must match the scalar one bit for bit, over tiny, odd and wide
// widths and rows from top to bottom.
TEST(Maps, VectorRowsEqualScalarRowsBitForBit) {
    const DistortedRowFn fast = distortedRowFn();
    Calibration c;
    c.fx = 1250, c.fy = 1190, c.cx = 1224.3, c.cy = 1024.7;
    c.k1 = -0.21, c.k2 = 0.05, c.k3 = 0.02, c.p1 = 0.001, c.p2 = -0.0005;
    // A 1×1 filter is enough to parse the calibration. The model is built from it with the same
    // LensModel::from call that buildMaps uses.
    TestFilter parsed(c, 1, 1, false);
    const auto model = LensModel::from(parsed.distortion(), parsed.cameraMatrix());
    for (const int32_t width : {1, 7, 8, 9, 31, 2448}) {
        std::vector<float> ax(width), ay(width), bx(width), by(width);
        for (const int32_t v : {0, 3, 1024, 2047}) {
            distortedRowScalar(model, v, width, ax.data(), ay.data());
            fast(model, v, width, bx.data(), by.data());
            ASSERT_EQ(std::memcmp(ax.data(), bx.data(), width * 4), 0) << width << " row " << v;
            ASSERT_EQ(std::memcmp(ay.data(), by.data(), width * 4), 0) << width << " row " << v;
        }
    }
}

// One creation that must fail. crop and interpolation go to the export as given; code is the
// expected return and message the expected recorded error text.
struct CreationCase {
    const char* name;
    Calibration calibration;
    int32_t width, height, crop, interpolation;
    int32_t code;
    const char* message;
};

class CreationErrors : public testing::TestWithParam<CreationCase> {};

// A failed creation must leave the out handle null, the width untouched at -1 and the number of
// live handles unchanged.
TEST_P(CreationErrors, LeaveNoFilter) {
    const CreationCase& c = GetParam();
    const size_t liveBefore = ZRBLiveHandleCount();
    Handle filter;
    int32_t w = -1, h = -1;
    EXPECT_EQ(ZRC2DCreateUndistortionFilter(c.calibration.text().c_str(), c.width, c.height, c.crop,
                                            c.interpolation, filter.out(), &w, &h),
              c.code);
    EXPECT_EQ(zrbBase::readRecordedError().text, c.message);
    EXPECT_EQ(filter.get(), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(ZRBLiveHandleCount(), liveBefore);
}

// Every corner lands at or past the last column and row. So right and bottom drop to 0, and a crop
// keeps 0-(-1)-1 = 0 columns.
Calibration everythingOutside() {
    Calibration c = identityCalibration();
    c.fx = c.fy = 100;   // principal point far off and strong pincushion: every
    c.cx = c.cy = -100;  // source lies right of and below the image
    c.k1 = 1;
    return c;
}

// Size errors return 0x80000002; mode and crop errors return 0x80000001. For width 1, the identity
// corner x is 0, which is already w-1, so right is 0 and the crop leaves 0-(-1)-1 = 0 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationErrors,
    testing::Values(
        CreationCase{"Interpolation0", Calibration{}, 64, 48, 0, 0,
                     static_cast<int32_t>(0x80000001), "Unsupported interpolation mode"},
        CreationCase{"Interpolation2", Calibration{}, 64, 48, 1, 2,
                     static_cast<int32_t>(0x80000001), "Unsupported interpolation mode"},
        CreationCase{"ZeroWidth", Calibration{}, 0, 48, 0, 1, static_cast<int32_t>(0x80000002),
                     "Image width and height must be at least 1"},
        CreationCase{"NegativeHeight", Calibration{}, 64, -1, 0, 1,
                     static_cast<int32_t>(0x80000002), "Image width and height must be at least 1"},
        CreationCase{"CropLeavesNothing", everythingOutside(), 16, 16, 1, 1,
                     static_cast<int32_t>(0x80000001), "No valid pixel is left after cropping"},
        CreationCase{"CropOfOneColumn", identityCalibration(), 1, 16, 1, 1,
                     static_cast<int32_t>(0x80000001), "No valid pixel is left after cropping"}),
    [](const testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

// Without crop no corner is checked, so the lens that leaves nothing after cropping still gives a
// 16×16 filter.
TEST(Maps, WithoutCropEverythingOutsideStillCreatesAFilter) {
    Handle filter;
    int32_t w = 0, h = 0;
    ASSERT_EQ(ZRC2DCreateUndistortionFilter(everythingOutside().text().c_str(), 16, 16, 0, 1,
                                            filter.out(), &w, &h),
              0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
}

}  // namespace
}  // namespace Zrb::Core2D::Test
