// A fuzzed calibration description and image size through the creating
// exports, then runs of whatever filter was created. Created filters report
// output sizes within their input; a text that makes no point filter makes
// no image filter either, with the same code and message; failures leave the
// out values alone and no handle behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "ZRCImg.h"
#include "ZRCore2D.h"
#include "fuzz_check.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"

namespace {

using zrbBase::Handle;

// Sizes from -8 to 95: the invalid ones and enough for maps with a crop.
int32_t smallSize(FuzzedDataProvider& input) {
    // The range is read from the data's end; 0 becomes -8 and 103 becomes 95, so negative and zero
    // sizes reach the exports too.
    return static_cast<int32_t>(input.ConsumeIntegralInRange<int>(0, 103)) - 8;
}

// Each choice costs one fuzzed bool; when the data run out the provider yields false and zero, so
// the defaults (8-bit, one plane, planar, threading 0) stay.
struct RunOptions {
    uint32_t dataType = ZRCIMG_DT_UINT8;
    int32_t planes = 1;
    uint32_t layout = ZRCIMG_LAYOUT_PLANAR;
    int32_t threading = 0;
    // Four fixed pairs, including far outside and extreme coordinates, that every point filter is
    // run on.
    std::vector<double> points = {0.0, 0.0, -1e6, 3.5, 1e30, -1e-30, 640.0, 512.0};

    explicit RunOptions(FuzzedDataProvider& input) {
        dataType = input.ConsumeBool() ? ZRCIMG_DT_UINT16 : ZRCIMG_DT_UINT8;
        planes = input.ConsumeBool() ? 3 : 1;
        layout = input.ConsumeBool() ? ZRCIMG_LAYOUT_INTERLEAVED : ZRCIMG_LAYOUT_PLANAR;
        threading = input.ConsumeBool() ? 2 : 0;
        // Adds 0, 2 or 4 fuzzed doubles, keeping the count even for whole pairs.
        const int count = input.ConsumeIntegralInRange<int>(0, 2);
        for (int i = 0; i < 2 * count; ++i) {
            points.push_back(input.ConsumeFloatingPoint<double>());
        }
    }
};

// Taken by value, so the in-place run below overwrites only this copy.
void runPoints(void* filter, std::vector<double> points) {
    const auto pairs = static_cast<int32_t>(points.size() / 2);
    std::vector<double> result(points.size());
    FUZZ_CHECK(ZRC2DUndistortionPointFilterRun(filter, points.data(), pairs, result.data()) == 0);
    // In place gives the same bits.
    FUZZ_CHECK(ZRC2DUndistortionPointFilterRun(filter, points.data(), pairs, points.data()) == 0);
    // Comparing bytes rather than values also requires NaN results to match bit for bit.
    FUZZ_CHECK(std::memcmp(points.data(), result.data(), points.size() * sizeof(double)) == 0);
}

// Source at the fuzzed input size, target at the output size the filter reported; each plane holds
// one constant, 1000 times its index plus one.
void runImage(void* filter, int32_t width, int32_t height, int32_t outputWidth,
              int32_t outputHeight, const RunOptions& options) {
    Handle source;
    Handle target;
    FUZZ_CHECK(ZRCImgCreate(width, height, options.planes, options.dataType, options.layout,
                            source.out()) == 0);
    FUZZ_CHECK(ZRCImgCreate(outputWidth, outputHeight, options.planes, options.dataType,
                            options.layout, target.out()) == 0);
    for (int32_t p = 0; p < options.planes; ++p) {
        FUZZ_CHECK(ZRCImgFill(source.get(), p, 1000.0 * (p + 1)) == 0);
    }
    // The run takes the output handle by pointer.
    ZRCImgHandle output = target.get();
    FUZZ_CHECK(ZRC2DUndistortionFilterRun(filter, options.threading, source.get(), &output) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The parameters come from the end, the description is the rest.
    const int32_t width = smallSize(input);
    const int32_t height = smallSize(input);
    const int32_t crop = input.ConsumeBool() ? 1 : 0;
    // About nine inputs in ten use interpolation 1; the rest try any int32 value.
    const int32_t interpolation =
        input.ConsumeProbability<float>() < 0.9f ? 1 : input.ConsumeIntegral<int32_t>();
    const RunOptions options(input);
    // The description may hold NUL bytes; the exports see the text only up to the first one.
    const std::string text = input.ConsumeRemainingBytesAsString();
    // Every handle made below lives in the block that follows and is released when it ends, before
    // the count is checked again.
    const size_t handlesBefore = ZRBLiveHandleCount();

    {
        Handle points;
        const int32_t pointResult = ZRC2DCreateUndistortionPointFilter(text.c_str(), points.out());
        // Read at once, before the image export can record an error of its own.
        const zrbBase::RecordedError pointError = zrbBase::readRecordedError();
        if (pointResult == 0) {
            FUZZ_CHECK(points.get() != nullptr);
        } else {
            FUZZ_CHECK(points.get() == nullptr);
            FUZZ_CHECK(pointError.code == pointResult && !pointError.text.empty());
        }

        Handle image;
        // Sentinels that a failing export must leave untouched.
        int32_t outputWidth = -77;
        int32_t outputHeight = -77;
        const int32_t imageResult =
            ZRC2DCreateUndistortionFilter(text.c_str(), width, height, crop, interpolation,
                                          image.out(), &outputWidth, &outputHeight);
        if (imageResult == 0) {
            // An image filter is never made from a text that no point filter accepts.
            FUZZ_CHECK(pointResult == 0);
            FUZZ_CHECK(image.get() != nullptr);
            // A created filter reports an output between 1 and the input size in each direction,
            // and exactly the input size when not cropping.
            FUZZ_CHECK(outputWidth >= 1 && outputWidth <= width);
            FUZZ_CHECK(outputHeight >= 1 && outputHeight <= height);
            FUZZ_CHECK(crop != 0 || (outputWidth == width && outputHeight == height));
            runImage(image.get(), width, height, outputWidth, outputHeight, options);
        } else {
            FUZZ_CHECK(image.get() == nullptr);
            FUZZ_CHECK(outputWidth == -77 && outputHeight == -77);
            const zrbBase::RecordedError imageError = zrbBase::readRecordedError();
            FUZZ_CHECK(imageError.code == imageResult && !imageError.text.empty());
            // When both exports fail on the same text, the code and message must match.
            if (pointResult != 0) {
                FUZZ_CHECK(imageError.code == pointError.code &&
                           imageError.text == pointError.text);
            }
        }
        if (pointResult == 0) {
            runPoints(points.get(), options.points);
        }
    }
    // Checks that no handle made by the exports, the filters or the images outlives the block.
    FUZZ_CHECK(ZRBLiveHandleCount() == handlesBefore);
    return 0;
}
