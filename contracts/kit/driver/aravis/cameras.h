// The cameras Aravis reaches (GigE Vision, USB3 Vision): discovery and
// opening by access token "Aravis::<interface>::<device id>". Aravis's own
// in-process "Fake" interface joins them only when the environment variable
// ZRCDRIVER_ARAVIS_FAKE is set (tests).
#pragma once

#include <string>
#include <vector>

#include "device_identity.h"
#include "zrbBase/handle.h"

namespace Contracts::Kit::Aravis {

inline constexpr const char* kTransportLayerId = "Aravis";

// The cameras found now, in Aravis's order. Takes as long as GigE Vision
// discovery waits for answers (about a second).
std::vector<DeviceIdentity> discoverCameras();

bool isCameraToken(const std::string& accessToken);

// A new device handle for the camera of a token; throws naming the camera
// when it cannot be opened.
zrbBase::Handle openCamera(const std::string& accessToken);

}  // namespace Contracts::Kit::Aravis
