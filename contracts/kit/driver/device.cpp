/*
 * Builds a mock device from a DeviceConfig: a "Device" node map with the camera's features,
 * optional read-only transport-layer maps, and one stream object per configured stream. Each
 * stream gets a SourceOpener that reads the Device map's current size, pixel format and, for
 * pipelines, frame rate each time it is called, so writes to the map made earlier take effect. For
 * pipeline streams, handlers on Width and Height mark in a shared RequestedSize that a size was
 * given. The destructor removes those handlers.
 */
#include "device.h"

#include <algorithm>

#include "ZRCDriver.h"
#include "frame_source.h"
#include "gstreamer/pipeline_source.h"
#include "memory_node_map.h"
#include "stream.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// The camera's own parameters; one node of every kind so that hosts meet
// each node class.
std::shared_ptr<MemoryNodeMap> remoteDeviceMap(const DeviceConfig& config) {
    // Category nodes name their children as comma-separated text.
    auto map =
        std::make_shared<MemoryNodeMap>("Device", "Remote device features of " + config.model);
    map->addNode("Root", NodeType::Category).text =
        L"DeviceControl,ImageFormatControl,AcquisitionControl";
    map->addNode("DeviceControl", NodeType::Category).text =
        L"DeviceVendorName,DeviceModelName,DeviceVersion,DeviceSerialNumber,DeviceUserID";
    map->addNode("ImageFormatControl", NodeType::Category).text =
        L"Width,Height,PixelFormat,ReverseX";
    map->addNode("AcquisitionControl", NodeType::Category).text =
        L"AcquisitionMode,AcquisitionStart,AcquisitionStop,AcquisitionFrameRate,ExposureTime,Gain";
    map->addString("DeviceVendorName", widen(config.vendor), false);
    map->addString("DeviceModelName", widen(config.model), false);
    map->addString("DeviceVersion", widen(config.version), false);
    map->addString("DeviceSerialNumber", widen(config.serialNumber), false);
    Node& userId = map->addString("DeviceUserID", widen(config.userName));
    userId.info15 = 64;  // register-backed string
    Node& width = map->addInteger("Width", config.width);
    width.intMin = 1;
    // Width and Height are limited to 1 to kMaxImageSide.
    width.intMax = kMaxImageSide;
    Node& height = map->addInteger("Height", config.height);
    height.intMin = 1;
    height.intMax = kMaxImageSide;
    map->addEnumeration("PixelFormat", {L"Mono8", L"Mono16", L"RGB8"});
    // The configured format is set through its text, after the enumeration's entries exist.
    map->fromString(*map->find("PixelFormat"), config.pixelFormat);
    map->addBoolean("ReverseX", false);
    map->addEnumeration("AcquisitionMode", {L"Continuous"});
    map->addNode("AcquisitionStart", NodeType::Command);
    map->addNode("AcquisitionStop", NodeType::Command);
    map->addFloat("AcquisitionFrameRate", config.frameRate, 0.0, 100000.0);
    map->addFloat("ExposureTime", 10000.0, 10.0, 1e7);
    map->addFloat("Gain", 0.0, 0.0, 48.0).info15 = 4;  // register-backed float
    Node& timestamp = map->addInteger("TimestampLatchValue", 0, false);
    timestamp.info15 = 8;  // register-backed integer
    map->addNode("DevicePort", NodeType::Port);
    map->addNode("LUTValueAll", NodeType::Register, 1024);
    map->addNode("DeviceReserved", NodeType::Other);
    return map;
}

// Every node is a read-only string with the value widened.
std::shared_ptr<MemoryNodeMap> textMap(
    const std::string& name, const std::string& description,
    std::initializer_list<std::pair<const char*, std::string>> nodes) {
    auto map = std::make_shared<MemoryNodeMap>(name, description);
    for (const auto& [node, value] : nodes) {
        map->addString(node, widen(value), false);
    }
    return map;
}

// A mock stream's images: its folder's files, or the test pattern in the
// format the device has at the start.
SourceOpener folderSource(const StreamConfig& stream, std::shared_ptr<NodeMap> device) {
    // The folder is captured by value and the map is shared; width, height and format are read on
    // each call. All three nodes exist in the map built by remoteDeviceMap.
    return [folder = stream.imageDirectory, device = std::move(device)](
               std::size_t, const SourceReports& reports) -> std::unique_ptr<ImageSource> {
        PatternFormat format;
        format.width = static_cast<int32_t>(device->getInteger(*device->find("Width")));
        format.height = static_cast<int32_t>(device->getInteger(*device->find("Height")));
        format.pixelFormat = device->toString(*device->find("PixelFormat"));
        return std::make_unique<FrameSource>(folder, format, reports.skipped);
    };
}

// A pipeline or video file stream: its frames in the device's pixel format
// and requested size at the start, at the source's rate ("AcquisitionFrameRate"
// 0: as fast as they are taken).
SourceOpener pipelineSource(const StreamConfig& stream, std::shared_ptr<NodeMap> device,
                            std::shared_ptr<const RequestedSize> size) {
    return [stream, device = std::move(device), size = std::move(size)](
               std::size_t, const SourceReports&) -> std::unique_ptr<ImageSource> {
        GStreamer::PipelineSettings settings;
        settings.source = stream.pipeline;
        settings.videoFile = stream.videoFile;
        settings.loop = stream.loop;
        settings.format.pixelFormat = device->toString(*device->find("PixelFormat"));
        // Width and height are passed only once given in the configuration or written on the map;
        // otherwise they stay unset in settings.
        if (size->width) {
            settings.format.width = device->getInteger(*device->find("Width"));
        }
        if (size->height) {
            settings.format.height = device->getInteger(*device->find("Height"));
        }
        // A frame rate of 0 turns sync off; any positive rate turns it on.
        settings.sync = device->getFloat(*device->find("AcquisitionFrameRate")) > 0;
        return std::make_unique<GStreamer::PipelineSource>(settings);
    };
}

}  // namespace

DeviceObject::DeviceObject(DeviceConfig config)
    : config_(std::move(config)),
      requestedSize_(std::make_shared<RequestedSize>()),
      hub_(std::make_shared<NotificationHub>()) {
    // Device is added first: the destructor takes maps_.front() as this map.
    auto remote = remoteDeviceMap(config_);
    maps_.emplace_back("Device", remote);
    // A legacy configuration has only the Device map, which nodeMap still returns by name.
    if (!config_.legacyNodeMap) {
        maps_.emplace_back("TLSystem", textMap("TLSystem", "Mock transport layer",
                                               {{"TLID", config_.transportLayerId},
                                                {"TLVendorName", "ZR Mock"},
                                                {"TLType", "Mock"}}));
        maps_.emplace_back("TLInterface", textMap("TLInterface", "Mock interface",
                                                  {{"InterfaceID", config_.interfaceId}}));
        maps_.emplace_back("TLDevice", textMap("TLDevice", "Mock device module",
                                               {{"DeviceID", config_.deviceId},
                                                {"DeviceSerialNumber", config_.serialNumber},
                                                {"DeviceVendorName", config_.vendor},
                                                {"DeviceModelName", config_.model},
                                                {"DeviceUserID", config_.userName}}));
    }
    // Set before any handler exists; a handler can later only turn a flag on.
    requestedSize_->width = config_.widthGiven;
    requestedSize_->height = config_.heightGiven;
    for (const auto& stream : config_.streams) {
        // Every stream shares the same remote map and notification hub.
        SourceOpener opener = stream.fromPipeline() ? pipelineSource(stream, remote, requestedSize_)
                                                    : folderSource(stream, remote);
        auto core =
            std::make_shared<StreamCore>(stream, remote, hub_, config_.model, std::move(opener));
        streams_.push_back(makeHandle(std::make_unique<StreamObject>(std::move(core))));
    }
    // Size handlers are added only when at least one stream comes from a pipeline.
    if (std::any_of(config_.streams.begin(), config_.streams.end(),
                    [](const StreamConfig& stream) { return stream.fromPipeline(); })) {
        watchSize(*remote);
    }
}

// Removes each handler from the Device map with the cookie its addHandler returned.
DeviceObject::~DeviceObject() {
    auto& map = *maps_.front().second;
    for (const auto& [node, cookie] : sizeHandlers_) {
        map.removeHandler(*node, cookie);
    }
}

void DeviceObject::watchSize(NodeMap& map) {
    for (const char* name : {"Width", "Height"}) {
        Node* node = map.find(name);
        // The node pointer is stored next to its cookie so that it can be removed in the
        // destructor.
        sizeHandlers_.emplace_back(node, map.addHandler(*node, &sizeWritten, requestedSize_.get()));
    }
}

// Any node other than "Width" sets the height flag; handlers are added only to Width and Height.
void DeviceObject::sizeWritten(void* context, const char* node) {
    auto* size = static_cast<RequestedSize*>(context);
    (std::string_view(node) == "Width" ? size->width : size->height) = true;
}

zrbBase::Handle DeviceObject::stream(int32_t index) const {
    if (index < 0 || index >= streamCount()) {
        throw zrbBase::out_of_range("stream index out of range");
    }
    return shareHandle(streams_[static_cast<std::size_t>(index)].get(), "stream");
}

// A legacy configuration lists no maps.
std::vector<std::string> DeviceObject::nodeMapNames() const {
    std::vector<std::string> names;
    if (!config_.legacyNodeMap) {
        for (const auto& [name, map] : maps_) {
            names.push_back(name);
        }
    }
    return names;
}

// Linear search over the few maps; the first map with a matching name wins.
std::shared_ptr<NodeMap> DeviceObject::nodeMap(std::string_view name) {
    for (const auto& [mapName, map] : maps_) {
        if (mapName == name) {
            return map;
        }
    }
    throw zrbBase::out_of_range("no node map for name " + std::string(name));
}

// Model "M1" with serial "42" gives "M1 (42)".
std::string DeviceObject::description() const {
    return config_.model + " (" + config_.serialNumber + ")";
}

}  // namespace Contracts::Kit
