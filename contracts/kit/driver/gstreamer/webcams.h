// The video capture devices that GStreamer's device monitor finds (class
// "Video/Source") with a V4L2 device path: discovered as transport layer
// "GStreamer", interface "V4L2", the display name as model and the path as
// serial number and id, and opened by access token
// "GStreamer::V4L2::<path>" as a device of the mock layer whose one stream
// runs "v4l2src device=<path>".
#pragma once

#include <string>
#include <vector>

#include "device_identity.h"
#include "mock_config.h"

namespace Contracts::Kit::GStreamer {

inline constexpr const char* kTransportLayerId = "GStreamer";
inline constexpr const char* kInterfaceId = "V4L2";

// The webcams there now; none at once when there are none.
std::vector<DeviceIdentity> discoverWebcams();

bool isWebcamToken(const std::string& accessToken);

// The device of a webcam's token: RGB8 at the webcam's own size and rate.
// Throws when the token names no device path that is there.
DeviceConfig webcamDevice(const std::string& accessToken);

}  // namespace Contracts::Kit::GStreamer
