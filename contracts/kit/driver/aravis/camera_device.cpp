/*
 * Builds the kit device for one opened camera. Its node maps, in order, are the camera's live
 * feature tree as "Device", then three in-memory maps of fixed identity strings. Its single stream
 * shares the feature map and notification hub, and it gets its image source from a factory that
 * holds the camera. Map lookups are a linear search by name, in the same order nodeMapNames
 * returns.
 */
#include "camera_device.h"

#include "feature_map.h"
#include "memory_node_map.h"
#include "stream.h"
#include "stream_source.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

std::shared_ptr<NodeMap> textMap(const std::string& name, const std::string& description,
                                 std::initializer_list<std::pair<const char*, std::string>> nodes) {
    // Each pair becomes a string node of the new map, its value widened from UTF-8; the values are
    // copied once here and do not follow later changes of the identity.
    auto map = std::make_shared<MemoryNodeMap>(name, description);
    for (const auto& [node, value] : nodes) {
        map->addString(node, widen(value), false);
    }
    return map;
}

}  // namespace

CameraDevice::CameraDevice(std::shared_ptr<Camera> camera)
    : camera_(std::move(camera)), hub_(std::make_shared<NotificationHub>()) {
    const DeviceIdentity& id = camera_->identity();
    // One FeatureMap object serves both as the "Device" map and as the stream's feature source.
    auto features = std::make_shared<FeatureMap>(camera_);
    maps_.emplace_back("Device", features);
    maps_.emplace_back("TLSystem", textMap("TLSystem", "Aravis transport layer",
                                           {{"TLID", id.transportLayerId},
                                            {"TLVendorName", "Aravis"},
                                            {"TLType", id.interfaceId}}));
    maps_.emplace_back("TLInterface", textMap("TLInterface", "Aravis interface",
                                              {{"InterfaceID", id.interfaceId}}));
    maps_.emplace_back("TLDevice", textMap("TLDevice", "Aravis device module",
                                           {{"DeviceID", id.deviceId},
                                            {"DeviceSerialNumber", id.serialNumber},
                                            {"DeviceVendorName", id.vendor},
                                            {"DeviceModelName", id.model},
                                            {"DeviceUserID", id.userName}}));
    // The factory captures its own shared copy of the camera, so every StreamSource it makes holds
    // the camera too.
    auto core = std::make_shared<StreamCore>(
        StreamConfig{"Stream0", std::nullopt}, features, hub_, camera_->name(),
        [camera = camera_](std::size_t bufferCount, const SourceReports& reports) {
            return std::make_unique<StreamSource>(camera, bufferCount, reports);
        });
    // The stream object is created once, and stream_ holds its handle for the device's whole life.
    stream_ = makeHandle(std::make_unique<StreamObject>(std::move(core)));
}

zrbBase::Handle CameraDevice::stream(int32_t index) const {
    // Only index 0 exists, matching the count of 1 reported by streamCount.
    if (index != 0) {
        throw zrbBase::out_of_range("stream index out of range");
    }
    // Every call passes the same stored handle, so all callers reach the one stream object.
    return shareHandle(stream_.get(), "stream");
}

std::vector<std::string> CameraDevice::nodeMapNames() const {
    std::vector<std::string> names;
    for (const auto& [name, map] : maps_) {
        names.push_back(name);
    }
    return names;
}

std::shared_ptr<NodeMap> CameraDevice::nodeMap(std::string_view name) {
    for (const auto& [mapName, map] : maps_) {
        // The first map whose name matches is returned; an unknown name throws out_of_range.
        if (mapName == name) {
            return map;
        }
    }
    throw zrbBase::out_of_range("no node map for name " + std::string(name));
}

}  // namespace Contracts::Kit::Aravis
