// Images per second the unthrottled mock camera delivers at 1 megapixel
// mono, taken the way the script lab takes them (wait, read SizeFilled,
// release). Goal: at least 2,000 images/s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "ZRGenApi.h"
#include "kit_test/mock_workspace.h"
#include "size_filled.h"
#include "zrbBase/handle.h"

namespace {

using Contracts::Kit::Test::MockWorkspace;

// Side in pixels of the image file written below; it matches the Width and Height values set on
// the device.
constexpr int kSide = 1024;

using zrbBase::Handle;

// Return codes are ignored here, so a missing node or a rejected value goes unnoticed and the
// benchmark still runs.
void setNode(ZRBHandle device, const char* name, const wchar_t* value) {
    Handle map;
    Handle node;
    ZRCDriverGetNodeMap(device, "Device", map.out());
    ZRGenApiGetNode(map.get(), name, node.out());
    ZRGenApiFromString(node.get(), value);
}

void runCamera(benchmark::State& state, bool withImageFile) {
    // Without a description the default device shows its test pattern; with
    // one, its stream shows one 1024 x 1024 image file.
    const MockWorkspace workspace;
    if (withImageFile) {
        workspace.write("ZRMockTL.json", Contracts::Kit::Test::kWorkspaceMockConfig);
        workspace.writePgm("images/frame.pgm", kSide, kSide, 0);
    }
    Handle discovery;
    ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, discovery.out());
    char token[256] = {};
    size_t size = sizeof token;
    // Discovery entry 0 is taken as the device to open; its result is not checked, and only the
    // open below decides whether the benchmark is skipped.
    ZRCDriverDiscoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_ACCESS_TOKEN, token, &size);
    Handle device;
    if (ZRCDriverOpenDevice(token, device.out()) != 0) {
        state.SkipWithError("cannot open the mock device");
        return;
    }
    setNode(device.get(), "Width", L"1024");
    setNode(device.get(), "Height", L"1024");
    setNode(device.get(), "PixelFormat", L"Mono8");
    // A frame rate of 0 is the setting this benchmark uses for the unthrottled camera.
    setNode(device.get(), "AcquisitionFrameRate", L"0");
    Handle stream;
    ZRCDriverGetStream(device.get(), 0, stream.out());
    // Six buffers circulate; each composite must be released for its buffer to come back.
    ZRCDriverRegisterFlowSetPool(stream.get(), 6);
    ZRCDriverAcquisitionStart(stream.get());

    int64_t bytes = 0;
    for (auto _ : state) {
        // Declared inside the loop so each composite is released at the end of its iteration, as
        // the script lab does.
        Handle composite;
        if (ZRCDriverStreamWait(stream.get(), 10000, composite.out()) != ZRCDRIVER_WAIT_OK) {
            state.SkipWithError("wait failed");
            break;
        }
        // sizeFilled returns -1 when the node cannot be read, which lowers the byte total instead
        // of failing.
        bytes += Contracts::Kit::Bench::sizeFilled(composite.get());
    }
    // Also reached after a failed wait breaks the loop, so the stream is always stopped.
    ZRCDriverAcquisitionAbort(stream.get());
    // One image per iteration, so the item rate is the image rate.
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
