/*
 * Sets up the mock cameras for the device suites. The constructor writes a JSON description of one
 * interface with three devices, plus a few PGM image files, into a scratch workspace. OpenDevice
 * then searches the driver's discovery results for a device ID and opens that device by its access
 * token. StreamOf fetches one stream handle of an opened device. FirstSample ties the sample
 * values written into the files to the order the streams deliver them, so a test can tell which
 * file it received.
 */
#include "mock_camera.h"

#include <stdexcept>
#include <string>

#include "ZRCDriver.h"
#include "zrbBase/two_call.h"

namespace Zrb::Test {

namespace {

// Only image0 to image2 are written; FirstSample wraps larger indices back onto these three files.
constexpr int kImageCount = 3;

// clang-format off
constexpr std::string_view kDescription = R"json({
  "ID": "ZRMockTL.cti",
  "Interfaces": [ { "ID": "MyInterface0", "Devices": [
    { "ID": "Camera", "SerialNumber": "1", "Model": "Mock Camera", "AcquisitionFrameRate": 100,
      "Streams": [ { "ID": "CameraStream", "ImageDirectoryPath": "./images" },
                   { "ID": "PatternStream" } ] },
    { "ID": "Legacy", "SerialNumber": "2", "LegacyNodeMap": true,
      "Streams": [ { "ID": "LegacyStream", "ImageDirectoryPath": "./images" } ] },
    { "ID": "Slow", "SerialNumber": "3", "AcquisitionFrameRate": 0.1,
      "Streams": [ { "ID": "SlowStream", "ImageDirectoryPath": "./images" } ] } ] } ]
})json";
// clang-format on

std::string discoveryInfo(ZRBHandle discovery, std::size_t index, int32_t item) {
    // An empty result is turned into an exception below, so callers always get a string.
    auto text = zrbBase::readTwoCall<char>([&](char* buffer, std::size_t* size) {
        return ZRCDriverDiscoveryInfo(discovery, index, item, buffer, size) == 0;
    });
    if (!text) {
        throw std::runtime_error("no discovery information");
    }
    return *text;
}

}  // namespace

MockCamera::MockCamera() {
    workspace_.write("ZRMockTL.json", kDescription);
    for (int image = 0; image < kImageCount; ++image) {
        workspace_.writePgm("images/image" + std::to_string(image) + ".pgm", kWidth, kHeight,
                            FirstSample(image));
    }
}

int MockCamera::FirstSample(int image) {
    // Image 1 starts at 100, image 2 at 200, and image 4 again at 100.
    return (image % kImageCount) * 100;
}

KitHandle MockCamera::OpenDevice(std::string_view id) const {
    KitHandle discovery;
    if (ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, discovery.out()) != 0) {
        throw std::runtime_error("discovery failed");
    }
    std::size_t count = 0;
    // count starts at zero, so if the call leaves it unset the loop runs no rounds and the
    // no-device exception below is thrown.
    ZRCDriverDiscoveryCount(discovery.get(), &count);
    for (std::size_t index = 0; index < count; ++index) {
        // Entries are compared by ID; the first match is opened and later entries are never read.
        if (discoveryInfo(discovery.get(), index, ZRCDRIVER_INFO_ID) != id) {
            continue;
        }
        const std::string token =
            discoveryInfo(discovery.get(), index, ZRCDRIVER_INFO_ACCESS_TOKEN);
        KitHandle device;
        if (ZRCDriverOpenDevice(token.c_str(), device.out()) != 0) {
            throw std::runtime_error("cannot open " + token);
        }
        return device;
    }
    throw std::runtime_error("no mock device " + std::string(id));
}

KitHandle MockCamera::StreamOf(ZRBHandle device, int32_t index) {
    KitHandle stream;
    if (ZRCDriverGetStream(device, index, stream.out()) != 0) {
        throw std::runtime_error("no stream " + std::to_string(index));
    }
    return stream;
}

}  // namespace Zrb::Test
