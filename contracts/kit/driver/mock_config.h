// The mock transport layer's description: from "ZRMockTL.json" in the
// current folder, or the default device when there is none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device_identity.h"

namespace Contracts::Kit {

// Where a stream's images come from: at most one of an image folder, a
// pipeline's source part (gst-launch syntax) and a video file.
struct StreamConfig {
    StreamConfig() = default;
    explicit StreamConfig(std::string streamId,
                          std::optional<std::filesystem::path> folder = std::nullopt)
        : id(std::move(streamId)), imageDirectory(std::move(folder)) {}

    std::string id;
    std::optional<std::filesystem::path> imageDirectory;  // absolute
    std::string pipeline;
    std::optional<std::filesystem::path> videoFile;  // absolute
    // At the end of a pipeline or file: start again at its first frame.
    bool loop = false;

    bool fromPipeline() const { return !pipeline.empty() || videoFile.has_value(); }
};

struct DeviceConfig : DeviceIdentity {
    DeviceConfig() { vendor = "ZR Mock"; }

    bool legacyNodeMap = false;
    int64_t width = 640;
    int64_t height = 480;
    // Whether the description gives them: a pipeline's frames keep the
    // source's size in each direction not given.
    bool widthGiven = false;
    bool heightGiven = false;
    std::wstring pixelFormat = L"Mono8";
    double frameRate = 30.0;
    std::vector<StreamConfig> streams;
};

inline constexpr const char* kMockConfigFile = "ZRMockTL.json";

// A mock camera image is at most this many pixels wide and high: the
// device's Width and Height, and every image file it delivers.
inline constexpr int32_t kMaxImageSide = 16384;

// Parses a description; throws with "ZRMockTL.json: " and the reason.
std::vector<DeviceConfig> parseMockConfig(const std::string& text,
                                          const std::filesystem::path& baseFolder);

// The devices of the mock layer as seen from the current folder.
std::vector<DeviceConfig> discoverMockDevices();

DeviceConfig defaultMockDevice();
DeviceConfig legacyMockDevice();

// The device of an access token: the mock layer's, or the legacy device.
// Throws when none matches.
DeviceConfig findMockDevice(const std::string& accessToken);

}  // namespace Contracts::Kit
