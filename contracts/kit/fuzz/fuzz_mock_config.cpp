// The mock camera description (ZRMockTL.json) as fuzzed text. It either
// fails with the description's own error or yields devices the rest of the
// mock layer can use as they are: an id, sizes and frame rate in range, a
// known pixel format, at least one stream, each with one source at most and
// absolute image folders and video files.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "mock_config.h"
#include "zrbBase/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Contracts::Kit::DeviceConfig> devices;
    try {
        devices = Contracts::Kit::parseMockConfig(text, "/workspace");
    } catch (const zrbBase::runtime_error& error) {
        FUZZ_CHECK(std::string(error.what()).rfind("ZRMockTL.json: ", 0) == 0);
        return 0;
    }
    for (const Contracts::Kit::DeviceConfig& device : devices) {
        FUZZ_CHECK(!device.deviceId.empty() && !device.interfaceId.empty());
        FUZZ_CHECK(device.width >= 1 && device.width <= Contracts::Kit::kMaxImageSide);
        FUZZ_CHECK(device.height >= 1 && device.height <= Contracts::Kit::kMaxImageSide);
        FUZZ_CHECK(device.pixelFormat == L"Mono8" || device.pixelFormat == L"Mono16" ||
                   device.pixelFormat == L"RGB8");
        FUZZ_CHECK(device.frameRate >= 0 && device.frameRate <= 100000);
        FUZZ_CHECK(!device.streams.empty());
        for (const Contracts::Kit::StreamConfig& stream : device.streams) {
            FUZZ_CHECK(!stream.imageDirectory || stream.imageDirectory->is_absolute());
            FUZZ_CHECK(!stream.videoFile || stream.videoFile->is_absolute());
            // One source at most.
            FUZZ_CHECK(static_cast<int>(stream.imageDirectory.has_value()) +
                           static_cast<int>(!stream.pipeline.empty()) +
                           static_cast<int>(stream.videoFile.has_value()) <=
                       1);
        }
    }
    return 0;
}
