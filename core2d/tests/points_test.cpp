// The point filter: fixed points of the model, inversion of the image
// model, in-place use, vector path bits, and argument handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ZRCore2D.h"
#include "core2d_test_support.h"
#include "lens_batch.h"

namespace Zrb::Core2D::Test {
namespace {

// Uses EXPECT because gtest's fatal ASSERT macros only work in functions returning void. On
// failure an empty handle is returned, and later runs with it are rejected.
Handle pointFilter(const Calibration& c) {
    Handle filter;
    EXPECT_EQ(ZRC2DCreateUndistortionPointFilter(c.text().c_str(), filter.out()), 0);
    return filter;
}

// A strong lens with every coefficient non-zero, centred at (1224, 1024). The other tests reuse or
// perturb it.
Calibration lens() {
    Calibration c;
    c.fx = 1250, c.fy = 1240, c.cx = 1224, c.cy = 1024;
    c.k1 = -0.21, c.k2 = 0.05, c.k3 = 0.01, c.p1 = 0.001, c.p2 = -0.0005;
    return c;
}

// With zero coefficients each inversion step divides by 1 and subtracts no shift. Points therefore
// return unchanged up to single-precision rounding, hence the tolerance.
TEST(Points, WithoutDistortionPointsStayWhereTheyAre) {
    Calibration c = lens();
    c.k1 = c.k2 = c.k3 = c.p1 = c.p2 = 0;
    const Handle filter = pointFilter(c);
    // Three points given as interleaved x, y pairs.
    std::vector<double> points{0, 0, 2447, 2047, 13.25, 1900.5};
    std::vector<double> result(points.size());
    ASSERT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), points.data(), 3, result.data()), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(result[i], points[i], 1e-3);
    }
}

TEST(Points, ThePrincipalPointMapsOntoItself) {
    const Handle filter = pointFilter(lens());
    // At the principal point the normalised position is (0, 0), so every step stays there and the
    // result is exact. The same array serves as input and output.
    double point[2] = {1224, 1024};
    ASSERT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, 1, point), 0);
    EXPECT_EQ(point[0], 1224);
    EXPECT_EQ(point[1], 1024);
}

TEST(Points, UndoWhatTheImageModelDoes) {
    // Mild lens: five steps converge to well below a hundredth of a pixel.
    Calibration c = lens();
    c.k1 = -0.05, c.k2 = 0.01, c.k3 = 0;
    const Handle filter = pointFilter(c);
    // The mild lens as float fields in the calibration's order. distortedPosition applies the
    // forward model, which the point filter must undo.
    const LensModel model{1250, 1240, 1224, 1024, -0.05f, 0.01f, 0, 0.001f, -0.0005f};
    for (const auto& [u, v] : {std::pair{100.0f, 100.0f}, {2400.0f, 50.0f}, {1500.0f, 1800.0f}}) {
        float sx = 0, sy = 0;
        distortedPosition(model, u, v, sx, sy);
        double point[2] = {sx, sy};
        ASSERT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, 1, point), 0);
        EXPECT_NEAR(point[0], u, 0.01);
        EXPECT_NEAR(point[1], v, 0.01);
    }
}

// The inversion as a fixed number of fixed-point steps in single precision,
// written from the model's definition rather than taken from the library.
std::pair<double, double> stepsOfTheInversion(const Calibration& c, double u, double v, int steps) {
    // Starts at the distorted normalised position (x0, y0). Each step subtracts the tangential
    // shift at the current estimate and divides by the radial factor there. Everything stays in
    // float, as the library's bits are compared to a thousandth of a pixel.
    const auto f = [](double value) { return static_cast<float>(value); };
    const float fx = f(c.fx), fy = f(c.fy), cx = f(c.cx), cy = f(c.cy);
    const float k1 = f(c.k1), k2 = f(c.k2), k3 = f(c.k3), p1 = f(c.p1), p2 = f(c.p2);
    const float x0 = (f(u) - cx) / fx;
    const float y0 = (f(v) - cy) / fy;
    float x = x0, y = y0;
    for (int i = 0; i < steps; ++i) {
        const float r2 = x * x + y * y;
        // Horner form of 1/(1 + k1·r² + k2·r⁴ + k3·r⁶).
        const float icdist = 1 / (1 + ((k3 * r2 + k2) * r2 + k1) * r2);
        const float dx = p2 * (2 * x * x + r2) + 2 * p1 * x * y;
        const float dy = p1 * (2 * y * y + r2) + 2 * p2 * x * y;
        const float nx = (x0 - dx) * icdist;
        const float ny = (y0 - dy) * icdist;
        x = nx, y = ny;
    }
    return {x * fx + cx, y * fy + cy};
}

TEST(Points, AreExactlyFiveStepsOfTheInversion) {
    const Calibration c = lens();
    const Handle filter = pointFilter(c);
    // Far from the centre the strong lens has not converged after five
    // steps, so four or six would give other points.
    for (const auto& [u, v] : {std::pair{10.0, 15.0}, {2440.0, 2040.0}, {1300.5, 990.25}}) {
        double point[2] = {u, v};
        ASSERT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, 1, point), 0);
        const auto [x, y] = stepsOfTheInversion(c, u, v, 5);
        EXPECT_NEAR(point[0], x, 1e-3) << u << ", " << v;
        EXPECT_NEAR(point[1], y, 1e-3) << u << ", " << v;
    }
    // Four and six steps land more than 0.1 pixel away at (10, 15). Matching within 1e-3 therefore
    // pins the step count at exactly five.
    const auto five = stepsOfTheInversion(c, 10, 15, 5);
    for (const int steps : {4, 6}) {
        const auto other = stepsOfTheInversion(c, 10, 15, steps);
        EXPECT_GT(std::abs(other.first - five.first) + std::abs(other.second - five.second), 0.1)
            << steps << " steps";
    }
}

TEST(Points, InPlaceAndVectorPathGiveTheScalarBits) {
    const Handle filter = pointFilter(lens());
    // Float copy of lens(), since the scalar and vector paths take the model directly.
    const LensModel model{1250, 1240, 1224, 1024, -0.21f, 0.05f, 0.01f, 0.001f, -0.0005f};
    // The fixed seed keeps the points reproducible. The range runs past the image on both sides,
    // and the counts mix single, odd and large batches.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-100, 2600);
    for (const int32_t count : {1, 7, 8, 9, 17, 1001}) {
        std::vector<double> points(2 * count);
        for (auto& p : points) {
            p = coordinate(random);
        }
        std::vector<double> scalar(points.size());
        undistortPointsScalar(model, points.data(), count, scalar.data());
        std::vector<double> fast(points.size());
        undistortPointsFn()(model, points.data(), count, fast.data());
        // Compares eight bytes per double: the vector path, and the export run in place, must both
        // give the scalar bits.
        ASSERT_EQ(std::memcmp(scalar.data(), fast.data(), scalar.size() * 8), 0) << count;
        std::vector<double> inPlace = points;
        ASSERT_EQ(
            ZRC2DUndistortionPointFilterRun(filter.get(), inPlace.data(), count, inPlace.data()),
            0);
        ASSERT_EQ(std::memcmp(scalar.data(), inPlace.data(), scalar.size() * 8), 0) << count;
    }
}

TEST(Points, CountsAndNullArrays) {
    const Handle filter = pointFilter(lens());
    double point[2] = {3, 4};
    // A count of zero or less returns success before any array is checked, so even null arrays
    // pass and the point stays 3. With a positive count, a null array is an invalid argument.
    EXPECT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, 0, point), 0);
    EXPECT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, -5, point), 0);
    EXPECT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(point[0], 3);
    EXPECT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), nullptr, 1, point),
              static_cast<int32_t>(0x80000002));
    EXPECT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), point, 1, nullptr),
              static_cast<int32_t>(0x80000002));
    EXPECT_EQ(point[0], 3);
}

}  // namespace
}  // namespace Zrb::Core2D::Test
