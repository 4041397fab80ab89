// One filter run from several threads at once, on images of their own and
// with worker threads of its own; built for ThreadSanitizer too.
#include <gtest/gtest.h>

#include <thread>

#include "ZRCore2D.h"
#include "core2d_test_support.h"

namespace Zrb::Core2D::Test {
namespace {

// Four callers share one filter, each with its own output image, and run both the image path and
// the point path under several threading values. Every result must match the reference from a
// single run made beforehand.
TEST(Concurrency, OneFilterManyCallers) {
    Calibration c;
    c.fx = c.fy = 90, c.cx = 60, c.cy = 40, c.k1 = -0.25, c.p1 = 0.002;
    Handle filter;
    int32_t w = 0, h = 0;
    ASSERT_EQ(ZRC2DCreateUndistortionFilter(c.text().c_str(), 120, 80, 1, 1, filter.out(), &w, &h),
              0);
    const Handle input = makeImage(120, 80, 3, ZRCIMG_DT_UINT8);
    for (int32_t p = 0; p < 3; ++p) {
        writePlane(input, p, randomSamples<uint8_t>(120 * 80, 9 + p));
    }
    const Handle reference = makeImage(w, h, 3, ZRCIMG_DT_UINT8);
    const ZRCImgHandle referenceOut = reference.get();
    ASSERT_EQ(ZRC2DUndistortionFilterRun(filter.get(), 0, input.get(), &referenceOut), 0);
    // Points are undistorted in place, with one buffer as both input and output.
    std::vector<double> referencePoints{10, 20, 50, 60, 119, 79};
    ASSERT_EQ(ZRC2DUndistortionPointFilterRun(filter.get(), referencePoints.data(), 3,
                                              referencePoints.data()),
              0);

    constexpr int kCallers = 4;
    std::vector<Handle> outputs;
    for (int i = 0; i < kCallers; ++i) {
        outputs.push_back(makeImage(w, h, 3, ZRCIMG_DT_UINT8));
    }
    // Each caller counts into its own slot, so no two threads write the same element.
    std::vector<int32_t> failures(kCallers, 0);
    {
        // The jthreads join when this block ends, so failures and outputs are read only after
        // every caller has finished.
        std::vector<std::jthread> callers;
        for (int i = 0; i < kCallers; ++i) {
            callers.emplace_back([&, i] {
                const ZRCImgHandle out = outputs[i].get();
                // -1 sits among the threading values here, and it must succeed and give the
                // reference bits like the others.
                for (const int32_t threading : {0, 4, 16, -1, 2}) {
                    failures[i] +=
                        ZRC2DUndistortionFilterRun(filter.get(), threading, input.get(), &out) != 0;
                    std::vector<double> points{10, 20, 50, 60, 119, 79};
                    failures[i] += ZRC2DUndistortionPointFilterRun(filter.get(), points.data(), 3,
                                                                   points.data()) != 0;
                    failures[i] += points != referencePoints;
                }
            });
        }
    }
    for (int i = 0; i < kCallers; ++i) {
        EXPECT_EQ(failures[i], 0) << "caller " << i;
        for (int32_t p = 0; p < 3; ++p) {
            EXPECT_EQ(readPlane<uint8_t>(outputs[i], p), readPlane<uint8_t>(reference, p));
        }
    }
}

// The worker takes its own reference before it starts. The creator's release during the runs must
// not destroy the filter, and the worker's last release is the final one.
TEST(Concurrency, ReleasingTheCallersReferenceDuringRunsKeepsTheFilterAlive) {
    Calibration c;
    c.fx = c.fy = 90, c.cx = 60, c.cy = 40, c.k1 = -0.25;
    void* filter = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(ZRC2DCreateUndistortionFilter(c.text().c_str(), 120, 80, 0, 1, &filter, &w, &h), 0);
    ASSERT_GE(ZRBAddReference(filter), 0);  // the worker's own reference
    const Handle input = makeImage(120, 80, 1, ZRCIMG_DT_UINT16);
    const Handle output = makeImage(w, h, 1, ZRCIMG_DT_UINT16);
    int32_t result = -1;
    std::jthread worker([&] {
        const ZRCImgHandle out = output.get();
        for (int i = 0; i < 20; ++i) {
            // Only the last run's result survives the loop and is checked.
            result = ZRC2DUndistortionFilterRun(filter, 2, input.get(), &out);
        }
        ZRBReleaseReference(filter);
    });
    ZRBReleaseReference(filter);  // the creator lets go while the worker runs
    worker.join();
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace Zrb::Core2D::Test
