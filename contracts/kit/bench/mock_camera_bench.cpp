// Images per second the unthrottled mock camera delivers at 1 megapixel
// mono, taken the way the script lab takes them (wait, read SizeFilled,
// release). Goal: at least 2,000 images/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "ZRGenApi.h"

namespace {

constexpr int kSide = 1024;

// A temporary current folder, optionally with a mock description whose
// stream shows one 1024 x 1024 PGM file.
class Workspace {
public:
    explicit Workspace(bool withImageFile) : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrbench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::filesystem::current_path(folder_);
        if (withImageFile) {
            std::ofstream("ZRMockTL.json")
                << R"({"Interfaces": [{"ID": "i", "Devices": [{"ID": "d",)"
                << R"( "Streams": [{"ID": "s", "ImageDirectoryPath": "images"}]}]}]})";
            std::filesystem::create_directory("images");
            std::ofstream image("images/frame.pgm", std::ios::binary);
            image << "P5\n" << kSide << " " << kSide << "\n255\n";
            for (int i = 0; i < kSide * kSide; ++i) {
                image.put(static_cast<char>(i * 7));
            }
        }
    }
    ~Workspace() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

void setNode(ZRBHandle device, const char* name, const wchar_t* value) {
    ZRBHandle map = nullptr;
    ZRBHandle node = nullptr;
    ZRCDriverGetNodeMap(device, "Device", &map);
    ZRGenApiGetNode(map, name, &node);
    ZRGenApiFromString(node, value);
    ZRCImgRelease(node);
    ZRCImgRelease(map);
}

int64_t sizeFilled(ZRBHandle composite) {
    ZRBHandle map = nullptr;
    ZRBHandle node = nullptr;
    int64_t size = 0;
    NMH2GetNodeMap(composite, "VinBuffer", &map);
    ZRGenApiGetNode(map, "SizeFilled", &node);
    ZRGenApiGetInteger(node, &size);
    ZRCImgRelease(node);
    ZRCImgRelease(map);
    return size;
}

void runCamera(benchmark::State& state, bool withImageFile) {
    Workspace workspace(withImageFile);
    ZRBHandle discovery = nullptr;
    ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, &discovery);
    char token[256] = {};
    size_t size = sizeof token;
    ZRCDriverDiscoveryInfo(discovery, 0, ZRCDRIVER_INFO_ACCESS_TOKEN, token, &size);
    ZRCImgRelease(discovery);
    ZRBHandle device = nullptr;
    if (ZRCDriverOpenDevice(token, &device) != 0) {
        state.SkipWithError("cannot open the mock device");
        return;
    }
    setNode(device, "Width", L"1024");
    setNode(device, "Height", L"1024");
    setNode(device, "PixelFormat", L"Mono8");
    setNode(device, "AcquisitionFrameRate", L"0");
    ZRBHandle stream = nullptr;
    ZRCDriverGetStream(device, 0, &stream);
    ZRCDriverRegisterFlowSetPool(stream, 6);
    ZRCDriverAcquisitionStart(stream);

    int64_t bytes = 0;
    for (auto _ : state) {
        ZRBHandle composite = nullptr;
        if (ZRCDriverStreamWait(stream, 10000, &composite) != ZRCDRIVER_WAIT_OK) {
            state.SkipWithError("wait failed");
            break;
        }
        bytes += sizeFilled(composite);
        ZRCImgRelease(composite);
    }
    ZRCDriverAcquisitionAbort(stream);
    ZRCImgRelease(stream);
    ZRCImgRelease(device);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.SetLabel(withImageFile ? "1024x1024 Mono8 image file" : "1024x1024 Mono8 test pattern");
}

void BM_MockCameraTestPattern(benchmark::State& state) {
    runCamera(state, false);
}
void BM_MockCameraImageFile(benchmark::State& state) {
    runCamera(state, true);
}

BENCHMARK(BM_MockCameraTestPattern)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MockCameraImageFile)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
