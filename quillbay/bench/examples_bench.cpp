// The time of process per image of the OpenCV example (measure_objects)
// against the pure-Python example (find_objects), in turns on the same
// images: the twelve images of the examples' mock camera. Needs numpy and
// OpenCV in the Python it runs on, so run it on Debian's Python:
//
//   scripts/system-python.sh build/release/bench/quillbay_examples_bench [TURNS = 5] [ROUNDS = 20]
//
// Each turn runs each example over every image ROUNDS times.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quillbay/vision_script.h"
#include "test_support/median.h"
#include "zrb/driver/image_stream.h"

namespace {

namespace fs = std::filesystem;
using Quillbay::VisionScript;

const fs::path kExamples = QUILLBAY_EXAMPLES_DIR;
constexpr int kImages = 12;

struct Example {
    explicit Example(const char* exampleName) : name(exampleName) {}

    const char* name;
    VisionScript script;
};

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "%s\n", what.c_str());
    exit(1);
}

// The camera's images, each copied out of the stream's buffers.
std::vector<std::shared_ptr<Zrb::Image>> CameraImages(VisionScript& script) {
    // The mock camera reads its description from the current folder.
    fs::current_path(kExamples / "measure_objects");
    auto device = script.OpenDevice();
    if (!device) {
        Fail("open_device failed: " + device.error().message);
    }
    auto stream = script.OpenStream(device.value());
    if (!stream) {
        Fail("open_stream failed: " + stream.error().message);
    }
    std::vector<std::shared_ptr<Zrb::Image>> images;
    stream.value()->Start();
    while (images.size() < kImages) {
        const Zrb::WaitResult waited = stream.value()->WaitFor(5.0);
        if (waited.status != Zrb::WaitStatus::Ok) {
            Fail("the mock camera delivered no image");
        }
        const Zrb::Image& image = *waited.image;
        const ZRCImgRect whole{0, 0, image.Width() - 1, image.Height() - 1};
        images.push_back(image.CreateImageMap(whole, image.Width(), image.Height()));
    }
    stream.value()->Abort();
    return images;
}

// Mean time of the process call per image, in microseconds.
double ProcessUs(Example& example, const std::vector<std::shared_ptr<Zrb::Image>>& images,
                 int rounds) {
    std::chrono::nanoseconds total{0};
    for (int round = 0; round < rounds; ++round) {
        for (const auto& image : images) {
            auto output = example.script.Process(image);
            if (!output) {
                Fail(std::string(example.name) + ": process failed: " + output.error().message);
            }
            total += output.value().callTime;
        }
    }
    return std::chrono::duration<double, std::micro>(total).count() /
           static_cast<double>(rounds * images.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc > 1 ? atoi(argv[1]) : 5;
    const int rounds = argc > 2 ? atoi(argv[2]) : 20;
    if (turns < 1 || rounds < 1) {
        fprintf(stderr, "usage: %s [turns] [rounds per turn]\n", argv[0]);
        return 2;
    }
    Example opencv("measure_objects");
    Example python("find_objects");
    for (Example* example : {&opencv, &python}) {
        const auto loaded =
            example->script.Load(kExamples / example->name / (std::string(example->name) + ".py"));
        if (!loaded) {
            Fail(std::string(example->name) + " failed to load: " + loaded.error().message +
                 "\nRun this benchmark on Debian's Python: scripts/system-python.sh " + argv[0]);
        }
    }
    const auto images = CameraImages(opencv.script);
    // One round each to warm up.
    ProcessUs(opencv, images, 1);
    ProcessUs(python, images, 1);

    std::vector<double> ratios;
    double bestOpenCv = 1e300;
    double bestPython = 1e300;
    printf("%-6s %22s %22s %8s\n", "turn", "OpenCV us/image", "pure Python us/image", "ratio");
    for (int turn = 1; turn <= turns; ++turn) {
        const double openCvUs = ProcessUs(opencv, images, rounds);
        const double pythonUs = ProcessUs(python, images, rounds);
        ratios.push_back(pythonUs / openCvUs);
        bestOpenCv = std::min(bestOpenCv, openCvUs);
        bestPython = std::min(bestPython, pythonUs);
        printf("%-6d %22.1f %22.1f %8.2f\n", turn, openCvUs, pythonUs, ratios.back());
    }
    const double ratio = TestSupport::median(ratios);
    const Zrb::Image& first = *images.front();
    printf("\n%d turns of %d rounds over the %d images of the examples' camera (%d x %d)\n", turns,
           rounds, kImages, first.Width(), first.Height());
    printf("measure_objects (OpenCV):    %8.1f us per image (best turn)\n", bestOpenCv);
    printf("find_objects (pure Python):  %8.1f us per image (best turn)\n", bestPython);
    printf("ratio pure Python / OpenCV:  %8.2f (median of the turns)\n", ratio);
    return 0;
}
