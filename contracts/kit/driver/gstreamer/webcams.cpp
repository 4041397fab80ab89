/*
 * Lists the video capture devices that a GStreamer device monitor reports under "Video/Source",
 * keeping only those that yield a V4L2 device path and only one device per path. Each is described
 * by a DeviceIdentity whose id and serial number are both the path and whose model is the display
 * name, or the path when there is none. An access token is the transport layer, the interface and
 * the path joined by "::". webcamDevice strips that prefix, checks that the path exists and runs
 * discovery again to fill in the model. It returns a config whose one stream runs webcamSource's
 * pipeline for that path.
 */
#include "webcams.h"

#include <gst/gst.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "glib_holder.h"
#include "gst_runtime.h"
#include "pipeline_description.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

namespace {

// Unrefs every device in the list and then frees the list itself, because the monitor's list holds
// a reference to each device.
struct DeviceListFree {
    void operator()(GList* list) const { g_list_free_full(list, gst_object_unref); }
};

// The full prefix of a webcam token, for example "GStreamer::V4L2::" followed by "/dev/video0".
std::string tokenPrefix() {
    return std::string(kTransportLayerId) + "::" + kInterfaceId + "::";
}

// The V4L2 device path of a monitored device: the V4L2 provider's own, or
// the one a PipeWire node reports; empty for other devices.
std::string devicePath(GstDevice* device) {
    // The properties may be null; the unique_ptr frees the structure that
    // gst_device_get_properties returns.
    std::unique_ptr<GstStructure, decltype(&gst_structure_free)> properties(
        gst_device_get_properties(device), &gst_structure_free);
    if (!properties) {
        return {};
    }
    // "device.path" is tried first, so a device that reports both keys gets that value.
    for (const char* key : {"device.path", "api.v4l2.path"}) {
        if (const char* path = gst_structure_get_string(properties.get(), key)) {
            return path;
        }
    }
    return {};
}

// The path is both the id and the serial number, so a webcam is matched by its path alone.
DeviceIdentity identityOf(const std::string& path, std::string model) {
    DeviceIdentity identity;
    identity.transportLayerId = kTransportLayerId;
    identity.interfaceId = kInterfaceId;
    identity.deviceId = path;
    identity.serialNumber = path;
    identity.model = std::move(model);
    return identity;
}

DeviceIdentity identityOf(GstDevice* device, const std::string& path) {
    std::unique_ptr<gchar, decltype(&g_free)> name(gst_device_get_display_name(device), &g_free);
    return identityOf(path, name ? name.get() : path);
}

}  // namespace

std::vector<DeviceIdentity> discoverWebcams() {
    requireGStreamer();
    auto monitor = GLib::GObjectRef<GstDeviceMonitor>::adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
    // Probed once, without starting the monitor's watch.
    std::unique_ptr<GList, DeviceListFree> devices(gst_device_monitor_get_devices(monitor.get()));
    std::vector<DeviceIdentity> webcams;
    for (GList* item = devices.get(); item != nullptr; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        const std::string path = devicePath(device);
        // When two devices report the same path, only the first is kept, with that first device's
        // name.
        const bool known = std::any_of(webcams.begin(), webcams.end(),
                                       [&](const auto& webcam) { return webcam.deviceId == path; });
        if (!path.empty() && !known) {
            webcams.push_back(identityOf(device, path));
        }
    }
    return webcams;
}

// Checks only the "GStreamer::" part, so a token with another interface passes here, and
// webcamDevice then throws for it.
bool isWebcamToken(const std::string& accessToken) {
    return accessToken.rfind(std::string(kTransportLayerId) + "::", 0) == 0;
}

DeviceConfig webcamDevice(const std::string& accessToken) {
    const std::string prefix = tokenPrefix();
    const std::string path =
        accessToken.rfind(prefix, 0) == 0 ? accessToken.substr(prefix.size()) : std::string();
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be checked counts as missing.
    if (path.empty() || !std::filesystem::exists(path, error)) {
        throw zrbBase::invalid_argument("no device for access token \"" + accessToken + "\"");
    }
    // There, but maybe not (or no longer) a capture device: its start then
    // tells why.
    DeviceConfig config;
    // The path is used as the model until a device listed now matches the path. Discovery keeps at
    // most one device per path.
    static_cast<DeviceIdentity&>(config) = identityOf(path, path);
    for (auto& webcam : discoverWebcams()) {
        if (webcam.deviceId == path) {
            static_cast<DeviceIdentity&>(config) = std::move(webcam);
        }
    }
    config.pixelFormat = L"RGB8";
    StreamConfig stream("Stream0");
    stream.pipeline = webcamSource(path);
    config.streams.push_back(std::move(stream));
    return config;
}

}  // namespace Contracts::Kit::GStreamer
