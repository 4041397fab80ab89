// The pixel readout shared by the hover and the result models.
#include "zrb/ui/pixel_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "ZRCImg.h"
#include "ui_test_support.h"
#include "zrb/image_plane.h"

namespace {

using Zrb::UI::PixelValues;
using Zrb::UI::PixelValuesAt;
using Zrb::UI::Test::MakeImage;

struct SampleCase {
    const char* name;
    uint32_t dataType;
    double stored;
};

class SampleTypes : public ::testing::TestWithParam<SampleCase> {};

// Only pixel (1, 1) holds the stored value, which must come back as exactly the same double.
TEST_P(SampleTypes, ReadBackAsDoubles) {
    const SampleCase& c = GetParam();
    const auto image = MakeImage(
        2, 2, 1, c.dataType, [&](int, int x, int y) { return x == 1 && y == 1 ? c.stored : 0; });
    EXPECT_EQ(PixelValues(*image, 1, 1), std::vector<double>{c.stored}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(PixelValues, SampleTypes,
                         ::testing::Values(SampleCase{"uint8", ZRCIMG_DT_UINT8, 250},
                                           SampleCase{"int8", ZRCIMG_DT_INT8, -100},
                                           SampleCase{"uint16", ZRCIMG_DT_UINT16, 65000},
                                           SampleCase{"int16", ZRCIMG_DT_INT16, -30000},
                                           SampleCase{"uint32", ZRCIMG_DT_UINT32, 4000000000.0},
                                           SampleCase{"int32", ZRCIMG_DT_INT32, -2000000000.0},
                                           SampleCase{"float32", ZRCIMG_DT_FLOAT32, 1.5},
                                           SampleCase{"float64", ZRCIMG_DT_FLOAT64, -2.25e10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelValues, OneValueAPlaneInPlaneOrder) {
    const auto image = MakeImage(3, 2, 4, ZRCIMG_DT_UINT8,
                                 [](int p, int x, int y) { return 100 * p + 10 * y + x; });
    // At (2, 1) the planes hold 100 * p + 12; plane 3 gives 312, which does not fit uint8, and the
    // test expects 312 % 256 = 56.
    EXPECT_EQ(PixelValues(*image, 2, 1), (std::vector<double>{12, 112, 212, 312 % 256}));
}

TEST(PixelValues, APositionOutsideThePlaneThrows) {
    const auto image = MakeImage(3, 2, 1, ZRCIMG_DT_UINT8, [](int, int, int) { return 0; });
    // Integer positions must lie inside the plane: x 3 equals the width, and y -1 is negative.
    EXPECT_THROW(PixelValues(*image, 3, 0), std::invalid_argument);
    EXPECT_THROW(PixelValues(*image, 0, -1), std::invalid_argument);
}

TEST(PixelValuesAt, TheFarEdgesReadTheLastColumnAndRow) {
    const auto image =
        MakeImage(3, 2, 1, ZRCIMG_DT_UINT8, [](int, int x, int y) { return 10 * y + x; });
    // The far edges x = 3.0 and y = 2.0 count as inside and read column 2, row 1: 10 * 1 + 2 = 12.
    EXPECT_EQ(PixelValuesAt(*image, 3.0, 2.0), std::vector<double>{12});
    EXPECT_EQ(PixelValuesAt(*image, 2.99, 0.5), std::vector<double>{2});
    EXPECT_EQ(PixelValuesAt(*image, 0.0, 0.0), std::vector<double>{0});
    // Anything past the edges, below zero, or NaN gives an empty result instead of throwing.
    EXPECT_TRUE(PixelValuesAt(*image, 3.01, 0.0).empty());
    EXPECT_TRUE(PixelValuesAt(*image, -0.01, 0.0).empty());
    EXPECT_TRUE(PixelValuesAt(*image, NAN, 0.0).empty());
}

}  // namespace
