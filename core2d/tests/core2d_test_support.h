// Calibration texts and kit images for the ZRCore2D suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZRCImg.h"
#include "zrbBase/handle.h"

namespace Zrb::Core2D::Test {

// The numbers of one BrownConrady lens and one Pinhole camera; text() writes them as the JSON
// description that the create exports read.
struct Calibration {
    double fx = 1250, fy = 1250, cx = 640, cy = 512;
    double k1 = -0.21, k2 = 0.05, k3 = 0.0, p1 = 0.001, p2 = -0.0005;

    std::string text() const {
        // std::to_string prints six decimal places, so p2 = -0.0005 appears as -0.000500, and any
        // value below 1e-6 in size would be written as 0.
        auto n = [](double v) { return std::to_string(v); };
        // Only fx, fy, cx and cy vary: the matrix always has zero skew and the bottom row 0, 0, 1.
        return R"({"Lens": {"Model": "BrownConrady", "Params": {"k1": )" + n(k1) + R"(, "k2": )" +
               n(k2) + R"(, "k3": )" + n(k3) + R"(, "p1": )" + n(p1) + R"(, "p2": )" + n(p2) +
               R"(}}, "Camera": {"Model": "Pinhole", "Params": {"Cameramatrix": [[)" + n(fx) +
               ", 0, " + n(cx) + "], [0, " + n(fy) + ", " + n(cy) + "], [0, 0, 1]]}}}";
    }
};

// No distortion, unit focal length, principal point at the origin: every
// output pixel shows the input pixel at the same place.
inline Calibration identityCalibration() {
    Calibration c;
    c.fx = c.fy = 1;
    c.cx = c.cy = 0;
    c.k1 = c.k2 = c.k3 = c.p1 = c.p2 = 0;
    return c;
}

using zrbBase::Handle;

// Uses EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
// value. A failed create is recorded, and the handle is returned empty.
inline Handle makeImage(int32_t width, int32_t height, int32_t planes, uint32_t dataType,
                        uint32_t layout = ZRCIMG_LAYOUT_PLANAR) {
    Handle image;
    EXPECT_EQ(ZRCImgCreate(width, height, planes, dataType, layout, image.out()), 0);
    return image;
}

// Samples of one plane, row by row.
template <class Sample>
std::vector<Sample> readPlane(const Handle& image, int32_t plane) {
    const int32_t w = ZRCImgWidth(image.get());
    const int32_t h = ZRCImgHeight(image.get());
    // Rows come back tightly packed: each sample is sizeof(Sample) bytes apart, and each row is
    // width samples long.
    std::vector<Sample> samples(static_cast<size_t>(w) * h);
    EXPECT_EQ(ZRCImgReadPlane(image.get(), plane, samples.data(), sizeof(Sample),
                              static_cast<ptrdiff_t>(sizeof(Sample)) * w),
              0);
    return samples;
}

template <class Sample>
void writePlane(const Handle& image, int32_t plane, const std::vector<Sample>& samples) {
    const int32_t w = ZRCImgWidth(image.get());
    ASSERT_EQ(ZRCImgWritePlane(image.get(), plane, samples.data(), sizeof(Sample),
                               static_cast<ptrdiff_t>(sizeof(Sample)) * w),
              0);
}

template <class Sample>
std::vector<Sample> randomSamples(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    // The range covers every 8-bit or 16-bit value, chosen by the sample size, and the seed makes
    // the samples repeatable.
    std::uniform_int_distribution<uint32_t> value(0, sizeof(Sample) == 1 ? 0xFF : 0xFFFF);
    std::vector<Sample> samples(count);
    for (auto& s : samples) {
        s = static_cast<Sample>(value(random));
    }
    return samples;
}

}  // namespace Zrb::Core2D::Test
