// ZRCore2D against OpenCV on the same 2448 x 2048 images and calibration:
// image runs, map building, point lists and the filter's memory. Prints the
// median of repeated runs of each and the ratio OpenCV time / our time.
//
//   core2d_bench [repetitions]     (default 15)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "ZRCImg.h"
#include "ZRCore2D.h"

namespace {

// Every image, map and memory figure below uses this size; 2448 x 2048 is 5,013,504 pixels, so the
// memory goal of 24 bytes per output pixel allows about 120 MB.
constexpr int kWidth = 2448;
constexpr int kHeight = 2048;
// These intrinsics and the coefficients on the next line must stay equal to the numbers in
// kCalibration, or the two sides undistort different lenses and the differences printed stop
// meaning anything.
constexpr double kFx = 1250, kFy = 1250, kCx = 1224, kCy = 1024;
constexpr double kK1 = -0.21, kK2 = 0.05, kK3 = 0, kP1 = 0.001, kP2 = -0.0005;

// The same lens and camera as the constants, in the form ZRC2DCreateUndistortionFilter and
// ZRC2DCreateUndistortionPointFilter parse; the JSON lists the coefficients as k1, k2, k3, p1, p2.
const char* const kCalibration = R"({
  "Lens": {"Model": "BrownConrady",
           "Params": {"k1": -0.21, "k2": 0.05, "k3": 0.0, "p1": 0.001, "p2": -0.0005}},
  "Camera": {"Model": "Pinhole",
             "Params": {"Cameramatrix": [[1250.0, 0.0, 1224.0], [0.0, 1250.0, 1024.0],
                                         [0.0, 0.0, 1.0]]}}})";

// Overwritten by main from the first argument, never below 1, before any timing runs.
int repetitions = 15;

// Wall-clock time of one call in milliseconds, taken with the steady clock so that clock
// adjustments cannot make a run negative.
double elapsedMs(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Median times of the contenders, run in turns within each repetition so
// that all of them meet the same load from other processes.
std::vector<double> medianMs(const std::vector<std::function<void()>>& contenders) {
    // One list of times per contender, in the same order as the contenders.
    std::vector<std::vector<double>> times(contenders.size());
    for (const auto& body : contenders) {
        body();  // warm caches and pages
    }
    // Each repetition runs every contender once in turn rather than one contender repeatedly.
    for (int i = 0; i < repetitions; ++i) {
        for (std::size_t c = 0; c < contenders.size(); ++c) {
            times[c].push_back(elapsedMs(contenders[c]));
        }
    }
    std::vector<double> medians;
    for (auto& t : times) {
        std::sort(t.begin(), t.end());
        // The middle element after sorting; for the default 15 runs that is index 7, the eighth
        // smallest. For an even count it takes the upper of the two middle values.
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// Any nonzero result code ends the whole benchmark at once, printing the code in hex; nothing is
// released on that path.
void check(int32_t result, const char* what) {
    if (result != 0) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(result));
        std::exit(1);
    }
}

cv::Mat cameraMatrix() {
    return (cv::Mat_<double>(3, 3) << kFx, 0, kCx, 0, kFy, kCy, 0, 0, 1);
}
// OpenCV's coefficient order is k1, k2, p1, p2, k3, unlike the k1, k2, k3, p1, p2 order of the
// JSON.
cv::Mat distortion() {
    return (cv::Mat_<double>(1, 5) << kK1, kK2, kP1, kP2, kK3);
}

// Owns one ZRCImg handle of the benchmark size and releases it once; copying is deleted so two
// objects can never release the same handle.
class KitImage {
public:
    KitImage(int planes, uint32_t type, uint32_t layout) {
        check(ZRCImgCreate(kWidth, kHeight, planes, type, layout, &handle_), "ZRCImgCreate");
    }
    KitImage(const KitImage&) = delete;
    KitImage& operator=(const KitImage&) = delete;
    ~KitImage() { ZRCImgRelease(handle_); }
    ZRCImgHandle get() const { return handle_; }

private:
    ZRCImgHandle handle_ = nullptr;
};

struct ImageCase {
    const char* name;
    int planes;
    int bits;
    uint32_t layout;
    // Passed to our filter's run; cvThreads is the count given to cv::setNumThreads for the OpenCV
    // side.
    int32_t threading;  // ours
    int cvThreads;
    bool goal;  // false: shown for comparison, no speed goal set
};

// Cleared by any measured section that misses its goal and never set back; main prints the verdict
// but returns 0 either way.
bool allGoalsMet = true;

void imageCase(void* filter, const ImageCase& c) {
    // Any bit count other than 8 is treated as 16.
    const uint32_t type = c.bits == 8 ? ZRCIMG_DT_UINT8 : ZRCIMG_DT_UINT16;
    const int cvType = c.bits == 8 ? CV_MAKETYPE(CV_8U, c.planes) : CV_MAKETYPE(CV_16U, c.planes);
    cv::Mat source(kHeight, kWidth, cvType);
    // The upper bound is exclusive, so 8-bit pixels take 0 to 255 and 16-bit pixels 0 to 65535.
    cv::randu(source, 0, c.bits == 8 ? 256 : 65536);

    KitImage input(c.planes, type, c.layout);
    KitImage output(c.planes, type, c.layout);
    std::vector<cv::Mat> planes;
    // The OpenCV image is interleaved; splitting it and writing plane by plane gives our image the
    // same pixel values whatever its layout.
    cv::split(source, planes);
    for (int p = 0; p < c.planes; ++p) {
        check(
            ZRCImgWritePlane(input.get(), p, planes[p].data, planes[p].elemSize(), planes[p].step),
            "ZRCImgWritePlane");
    }
    // Kept in a variable because the run takes a pointer to the output handle.
    const ZRCImgHandle out = output.get();
    cv::setNumThreads(c.cvThreads);
    const cv::Size size(kWidth, kHeight);
    cv::Mat floatX, floatY, fixedXY, fixedFraction, target;
    // Both map kinds are built outside the timed calls, so only the remaps are timed; our maps
    // were built when main created the filter.
    cv::initUndistortRectifyMap(cameraMatrix(), distortion(), cv::Mat(), cameraMatrix(), size,
                                CV_32FC1, floatX, floatY);
    // The fixed-point kind: packed integer coordinates plus a table of interpolation fractions.
    cv::initUndistortRectifyMap(cameraMatrix(), distortion(), cv::Mat(), cameraMatrix(), size,
                                CV_16SC2, fixedXY, fixedFraction);
    const std::vector<double> times = medianMs({
        [&] { check(ZRC2DUndistortionFilterRun(filter, c.threading, input.get(), &out), "run"); },
        [&] {
            cv::remap(source, target, floatX, floatY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        },
        [&] {
            cv::remap(source, target, fixedXY, fixedFraction, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      0);
        },
    });
    // Indices follow the order of the three contenders above.
    const double ours = times[0], cvFloat = times[1], cvFixed = times[2];

    // The two must show the same picture (they differ in rounding only).
    cv::remap(source, target, floatX, floatY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    // The float-map result, split so that its first plane can be compared with ours.
    std::vector<cv::Mat> expected;
    cv::split(target, expected);
    // Only plane 0 is compared, read into a matrix of the same element type as a source plane.
    cv::Mat ourPlane(kHeight, kWidth, planes[0].type());
    check(ZRCImgReadPlane(output.get(), 0, ourPlane.data, ourPlane.elemSize(), ourPlane.step),
          "ZRCImgReadPlane");
    cv::Mat difference;
    cv::absdiff(ourPlane, expected[0], difference);
    // The mean leaves out an 8-pixel frame on every side, covering 2432 x 2032 pixels.
    const cv::Rect inner(8, 8, kWidth - 16, kHeight - 16);
    const double meanDifference = cv::mean(difference(inner))[0];

    // Measured against the faster OpenCV map kind: with ours 4 ms, float 7 ms and fixed 6 ms the
    // ratio is 6 / 4 = 1.5, which just meets the goal.
    const double ratio = std::min(cvFloat, cvFixed) / ours;
    // Cases without a goal are still printed, with a blank status, but never clear allGoalsMet.
    if (c.goal) {
        allGoalsMet = allGoalsMet && ratio >= 1.5;
    }
    std::printf("%-28s %9.2f %9.2f %9.2f %7.2f %s   (mean |ours - OpenCV| %.2f)\n", c.name, ours,
                cvFloat, cvFixed, ratio,
                !c.goal        ? "   "
                : ratio >= 1.5 ? "ok "
                               : "LOW",
                meanDifference);
}

// Both sides build fresh maps each time, allocation included, as a filter's
// creation does.
void mapBuilding() {
    // Our side ignores OpenCV's thread count, so it is measured twice under identical calls while
    // only the OpenCV figure may change.
    for (const int threads : {1, 2}) {
        cv::setNumThreads(threads);
        const std::vector<double> times = medianMs({
            [] {
                void* filter = nullptr;
                int32_t w = 0, h = 0;
                // The same arguments main uses: output not cropped, interpolation 1.
                check(ZRC2DCreateUndistortionFilter(kCalibration, kWidth, kHeight, 0, 1, &filter,
                                                    &w, &h),
                      "create");
                ZRBReleaseReference(filter);
            },
            [] {
                cv::Mat floatX, floatY;
                cv::initUndistortRectifyMap(cameraMatrix(), distortion(), cv::Mat(), cameraMatrix(),
                                            cv::Size(kWidth, kHeight), CV_32FC1, floatX, floatY);
            },
        });
        // Here the goal is only to be no slower than OpenCV, a ratio of at least 1.0.
        const double ours = times[0], cv = times[1];
        const double ratio = cv / ours;
        allGoalsMet = allGoalsMet && ratio >= 1.0;
        std::printf("%-28s %9.2f %9.2f %9s %7.2f %s\n",
                    threads == 1 ? "maps (OpenCV 1 thread)" : "maps (OpenCV 2 threads)", ours, cv,
                    "-", ratio, ratio >= 1.0 ? "ok " : "LOW");
    }
}

void points() {
    constexpr int kCount = 1'000'000;
    // A fixed seed gives the same million points in every run; each lies inside the image, from 0
    // to width - 1 and height - 1.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0, kWidth - 1), y(0, kHeight - 1);
    // x and y of each point side by side, the layout both the point filter and the two-channel
    // matrix below read.
    std::vector<double> points(2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        points[2 * i] = x(random);
        points[2 * i + 1] = y(random);
    }
    void* filter = nullptr;
    check(ZRC2DCreateUndistortionPointFilter(kCalibration, &filter), "create points");
    std::vector<double> result(points.size());
    cv::setNumThreads(1);
    // A view of the points buffer without a copy, one two-channel double element per point.
    const cv::Mat source(kCount, 1, CV_64FC2, points.data());
    cv::Mat target;
    const std::vector<double> times = medianMs({
        [&] {
            check(ZRC2DUndistortionPointFilterRun(filter, points.data(), kCount, result.data()),
                  "points");
        },
        [&] {
            // Passing the camera matrix as the new projection makes OpenCV return pixel
            // coordinates instead of normalized ones, so they compare directly with ours.
            cv::undistortPoints(source, target, cameraMatrix(), distortion(), cv::noArray(),
                                cameraMatrix());
        },
    });
    const double ours = times[0], cv = times[1];
    // The largest absolute difference over both coordinates of all points.
    double largest = 0;
    for (int i = 0; i < kCount; ++i) {
        const auto p = target.at<cv::Vec2d>(i);
        largest =
            std::max({largest, std::abs(p[0] - result[2 * i]), std::abs(p[1] - result[2 * i + 1])});
    }
    ZRBReleaseReference(filter);
    const double ratio = cv / ours;
    // The point goal is twice OpenCV's speed.
    allGoalsMet = allGoalsMet && ratio >= 2.0;
    std::printf("%-28s %9.2f %9.2f %9s %7.2f %s   (largest |ours - OpenCV| %.4f px)\n",
                "points 1,000,000", ours, cv, "-", ratio, ratio >= 2.0 ? "ok " : "LOW", largest);
}

void memory() {
    // glibc heap statistics: uordblks counts bytes in use from the heap, hblkhd bytes in
    // separately mapped blocks; their growth across creation is what the filter allocated.
    const struct mallinfo2 before = mallinfo2();
    void* filter = nullptr;
    int32_t w = 0, h = 0;
    check(ZRC2DCreateUndistortionFilter(kCalibration, kWidth, kHeight, 0, 1, &filter, &w, &h),
          "create");
    const struct mallinfo2 after = mallinfo2();
    const double bytes =
        static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    ZRBReleaseReference(filter);
    // Divided by the output size the filter reports, which equals the input size here since
    // nothing is cropped.
    const double perPixel = bytes / (static_cast<double>(w) * h);
    allGoalsMet = allGoalsMet && perPixel <= 24;
    std::printf("filter memory: %.0f bytes = %.2f bytes per output pixel (goal <= 24) %s\n", bytes,
                perPixel, perPixel <= 24 ? "ok" : "HIGH");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        // A non-numeric argument reads as 0 and is raised to 1.
        repetitions = std::max(1, std::atoi(argv[1]));
    }
    std::printf(
        "%d x %d, median of %d runs, times in ms; ratio = OpenCV (faster map kind) / ours\n",
        kWidth, kHeight, repetitions);
    std::printf("%-28s %9s %9s %9s %7s\n", "case", "ours", "cv float", "cv fixed", "ratio");
    void* filter = nullptr;
    int32_t w = 0, h = 0;
    // One filter serves all image cases; without cropping its output is the full input size,
    // matching the output images imageCase creates.
    check(ZRC2DCreateUndistortionFilter(kCalibration, kWidth, kHeight, 0, 1, &filter, &w, &h),
          "create");
    // In the last case of each pair ours gets the threading value 2 or 4 while OpenCV gets 2
    // threads.
    const ImageCase cases[] = {
        {"mono 8-bit, 1 thread", 1, 8, ZRCIMG_LAYOUT_PLANAR, 0, 1, true},
        {"mono 8-bit, 2 threads", 1, 8, ZRCIMG_LAYOUT_PLANAR, 2, 2, true},
        {"mono 16-bit, 1 thread", 1, 16, ZRCIMG_LAYOUT_PLANAR, 0, 1, true},
        {"mono 16-bit, 2 threads", 1, 16, ZRCIMG_LAYOUT_PLANAR, 2, 2, true},
        {"3 planes 8-bit, 1 thread", 3, 8, ZRCIMG_LAYOUT_PLANAR, 0, 1, true},
        {"3 planes 8-bit, 4 (2 cv)", 3, 8, ZRCIMG_LAYOUT_PLANAR, 4, 2, true},
        // The same three planes stored interleaved, for comparison.
        {"3 interleaved 8-bit, 1 th.", 3, 8, ZRCIMG_LAYOUT_INTERLEAVED, 0, 1, false},
        {"3 interleaved 8-bit, 4 (2)", 3, 8, ZRCIMG_LAYOUT_INTERLEAVED, 4, 2, false},
    };
    for (const ImageCase& c : cases) {
        imageCase(filter, c);
    }
    // Released before mapBuilding, which creates and releases filters of its own.
    ZRBReleaseReference(filter);
    mapBuilding();
    points();
    memory();
    std::printf("%s\n", allGoalsMet ? "all goals met" : "some goals NOT met");
    std::printf(
        "(OpenCV's peer of the three planes is one 3-channel image; ratios scatter when\n"
        " other processes load the machine)\n");
    return 0;
}
