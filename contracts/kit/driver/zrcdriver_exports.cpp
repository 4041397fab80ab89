// The driver library's C entries.
#include "ZRCDriver.h"

#include <string>
#include <vector>

#include "aravis/cameras.h"
#include "device.h"
#include "export_helpers.h"
#include "gstreamer/webcams.h"
#include "mock_config.h"
#include "node_map.h"
#include "stream.h"

using namespace Contracts::Kit;

namespace {

// Interface name for discovery objects. DiscoveryObject registers under it and lookupDiscovery
// asks for it, so the two uses must stay the same string.
constexpr const char* kDiscoveryInterface = "ZRKit.Discovery";

// The devices found by one ZRCDriverDiscover call. The list is set only in the constructor and
// read only through a const accessor, so indices given to ZRCDriverDiscoveryInfo keep pointing at
// the same devices for the object's whole life.
class DiscoveryObject final : public KitObject {
public:
    explicit DiscoveryObject(std::vector<DeviceIdentity> devices) : devices_(std::move(devices)) {}
    const std::vector<DeviceIdentity>& devices() const { return devices_; }

protected:
    // Offers only the discovery interface, with this object as its implementation.
    void listInterfaces(InterfaceList& list) override { list.add(kDiscoveryInterface, this); }

private:
    std::vector<DeviceIdentity> devices_;
};

// Each lookup helper passes lookup one interface name and the word used for that kind of object.
ObjectRef<DiscoveryObject> lookupDiscovery(ZRBHandle handle) {
    return lookup<DiscoveryObject>(handle, kDiscoveryInterface, "discovery");
}

ObjectRef<DeviceBase> lookupDevice(ZRBHandle handle) {
    return lookup<DeviceBase>(handle, kDeviceInterface, "device");
}

ObjectRef<StreamObject> lookupStream(ZRBHandle handle) {
    return lookup<StreamObject>(handle, kStreamInterface, "stream");
}

ObjectRef<EngineObject> lookupEngine(ZRBHandle handle) {
    return lookup<EngineObject>(handle, kEngineInterface, "acquisition engine");
}

ObjectRef<NodeMapHost> lookupHost(ZRBHandle handle) {
    return lookup<NodeMapHost>(handle, kNodeMapHostInterface, "node map owner");
}

// A capability of a node-map owner; objects of other kinds answer false.
template <class Test>
int32_t capability(ZRBHandle handle, Test test) {
    return boolCall([&] {
        // lookupIfOffered is used instead of lookupHost, so a handle without the owner interface
        // gives an empty reference, and the && then skips test.
        auto host = lookupIfOffered<NodeMapHost>(handle, kNodeMapHostInterface);
        return host && test(*host);
    });
}

// requireText checks the name before the owner sees it. The opened map is wrapped in a new
// NodeMapObject handle, and release hands that handle to the caller.
ZRBHandle nodeMapHandle(ZRBHandle object, const char* name) {
    auto host = lookupHost(object);
    auto map = host->nodeMap(requireText(name, "node map name"));
    return makeHandle(std::make_unique<NodeMapObject>(std::move(map))).release();
}

}  // namespace

extern "C" {

// Devices are gathered into one list: mock devices first if asked for, then Aravis cameras, then
// GStreamer webcams. *discovery is cleared before the work, so a throw anywhere inside leaves null
// there rather than an old value.
int32_t ZRCDriverDiscover(uint32_t flags, ZRBHandle* discovery) {
    return statusCall([&] {
        requireOut(discovery, "discovery out pointer");
        *discovery = nullptr;
        // The mock layer first, so that its devices keep their indices.
        std::vector<DeviceIdentity> devices;
        // Only this bit of flags is read here; cameras and webcams are listed whatever flags
        // holds.
        if ((flags & ZRCDRIVER_DISCOVER_INCLUDE_MOCK) != 0) {
            for (auto& mock : discoverMockDevices()) {
                devices.push_back(std::move(mock));
            }
        }
        for (auto& camera : Aravis::discoverCameras()) {
            devices.push_back(std::move(camera));
        }
        for (auto& webcam : GStreamer::discoverWebcams()) {
            devices.push_back(std::move(webcam));
        }
        *discovery = makeHandle(std::make_unique<DiscoveryObject>(std::move(devices))).release();
    });
}

// Reads the size of the stored list; nothing is discovered again.
int32_t ZRCDriverDiscoveryCount(ZRBHandle discovery, size_t* count) {
    return statusCall([&] {
        requireOut(count, "count pointer");
        *count = lookupDiscovery(discovery)->devices().size();
    });
}

int32_t ZRCDriverDiscoveryInfo(ZRBHandle discovery, size_t index, int32_t item, char* buffer,
                               size_t* size) {
    return statusCall([&] {
        auto ref = lookupDiscovery(discovery);
        // index is unsigned, so the upper bound is the only check needed.
        if (index >= ref->devices().size()) {
            throw zrbBase::out_of_range("device index out of range");
        }
        // Which text the item selects is decided by deviceInfo; copyOut writes it to buffer and
        // size.
        copyOut(deviceInfo(ref->devices()[index], item), buffer, size);
    });
}

// A token is offered to Aravis first, then to GStreamer. A token that neither claims is passed to
// findMockDevice.
int32_t ZRCDriverOpenDevice(const char* accessToken, ZRBHandle* device) {
    return statusCall([&] {
        requireOut(device, "device out pointer");
        *device = nullptr;
        const std::string token = requireText(accessToken, "access token");
        // openCamera already returns a handle, while the webcam and mock paths wrap their device
        // in a DeviceObject here.
        if (Aravis::isCameraToken(token)) {
            *device = Aravis::openCamera(token).release();
            return;
        }
        if (GStreamer::isWebcamToken(token)) {
            *device = makeHandle(std::make_unique<DeviceObject>(GStreamer::webcamDevice(token)))
                          .release();
            return;
        }
        *device = makeHandle(std::make_unique<DeviceObject>(findMockDevice(token))).release();
    });
}

int32_t ZRCDriverDeviceInfo(ZRBHandle device, int32_t item, char* buffer, size_t* size) {
    return statusCall(
        [&] { copyOut(deviceInfo(lookupDevice(device)->identity(), item), buffer, size); });
}

int32_t ZRCDriverHasNodeMaps(ZRBHandle object) {
    return capability(object, [](NodeMapHost& host) { return host.hasEnumerableNodeMaps(); });
}

int32_t ZRCDriverHasLegacyNodeMap(ZRBHandle object) {
    return capability(object, [](NodeMapHost& host) { return host.hasLegacyNodeMap(); });
}

// Notifications belong to the device interface, so this tests for that interface and not for a
// node-map owner.
int32_t ZRCDriverHasNotifications(ZRBHandle object) {
    return boolCall(
        [&] { return static_cast<bool>(lookupIfOffered<DeviceBase>(object, kDeviceInterface)); });
}

int32_t ZRCDriverCanDescribeNodeMaps(ZRBHandle object) {
    // Every node-map owner can describe its maps, so only capability's interface check decides the
    // answer.
    return capability(object, [](NodeMapHost&) { return true; });
}

// Counts the same list that ZRCDriverNodeMapName indexes.
int32_t ZRCDriverNodeMapCount(ZRBHandle object) {
    return valueCall<int32_t>(zrbBase::codes::fail, [&] {
        return static_cast<int32_t>(lookupHost(object)->nodeMapNames().size());
    });
}

int32_t ZRCDriverNodeMapName(ZRBHandle object, int32_t index, char* buffer, size_t* size) {
    return statusCall([&] {
        const auto names = lookupHost(object)->nodeMapNames();
        // index is signed. Negative values are rejected before the cast to size_t, which would
        // otherwise turn -1 into a huge index.
        if (index < 0 || static_cast<size_t>(index) >= names.size()) {
            throw zrbBase::out_of_range("node map index out of range");
        }
        copyOut(names[static_cast<size_t>(index)], buffer, size);
    });
}

int32_t ZRCDriverGetNodeMap(ZRBHandle object, const char* name, ZRBHandle* nodeMap) {
    return statusCall([&] {
        requireOut(nodeMap, "node map out pointer");
        *nodeMap = nullptr;
        *nodeMap = nodeMapHandle(object, name);
    });
}

// A second exported name for ZRCDriverGetNodeMap that forwards every argument unchanged.
int32_t NMH2GetNodeMap(ZRBHandle object, const char* name, ZRBHandle* nodeMap) {
    return ZRCDriverGetNodeMap(object, name, nodeMap);
}

int32_t ZRCDriverGetLegacyNodeMap(ZRBHandle object, ZRBHandle* nodeMap) {
    return statusCall([&] {
        requireOut(nodeMap, "node map out pointer");
        *nodeMap = nullptr;
        // The legacy map is opened through the ordinary named path as "Device", so the capability
        // is checked first.
        if (!lookupHost(object)->hasLegacyNodeMap()) {
            throw zrbBase::invalid_argument("object has no legacy node map");
        }
        *nodeMap = nodeMapHandle(object, "Device");
    });
}

int32_t ZRCDriverNodeMapDescription(ZRBHandle object, const char* name, char* buffer,
                                    size_t* size) {
    return statusCall([&] {
        auto host = lookupHost(object);
        // The map is opened only to read its description; no handle is made for it.
        copyOut(host->nodeMap(requireText(name, "node map name"))->description(), buffer, size);
    });
}

int32_t ZRCDriverObjectDescription(ZRBHandle object, char* buffer, size_t* size) {
    return statusCall([&] { copyOut(lookupHost(object)->description(), buffer, size); });
}

// The cookie is the only key that ZRCDriverUnregisterNotification accepts later for this device's
// hub.
int32_t ZRCDriverRegisterNotification(ZRBHandle device, ZRCDriverNotifyCallback callback,
                                      void* context, uint64_t* cookie) {
    return statusCall([&] {
        requireOut(cookie, "cookie pointer");
        *cookie = lookupDevice(device)->hub().add(callback, context);
    });
}

int32_t ZRCDriverUnregisterNotification(ZRBHandle device, uint64_t cookie) {
    return statusCall([&] { lookupDevice(device)->hub().remove(cookie); });
}

int32_t ZRCDriverStreamCount(ZRBHandle device) {
    return valueCall<int32_t>(zrbBase::codes::fail,
                              [&] { return lookupDevice(device)->streamCount(); });
}

// index is passed on unchecked; stream(index) decides what an out-of-range value does.
int32_t ZRCDriverGetStream(ZRBHandle device, int32_t index, ZRBHandle* stream) {
    return statusCall([&] {
        requireOut(stream, "stream out pointer");
        *stream = nullptr;
        *stream = lookupDevice(device)->stream(index).release();
    });
}

int32_t ZRCDriverGetEngine(ZRBHandle stream, ZRBHandle* engine) {
    return statusCall([&] {
        requireOut(engine, "engine out pointer");
        *engine = nullptr;
        *engine = shareHandle(lookupStream(stream)->engine(), "engine").release();
    });
}

int32_t ZRCDriverRegisterFlowSetPool(ZRBHandle stream, int32_t bufferCount) {
    // bufferCount reaches registerPool as given.
    return statusCall([&] { lookupStream(stream)->core().registerPool(bufferCount); });
}

int32_t ZRCDriverEngineStart(ZRBHandle engine) {
    return statusCall([&] { lookupEngine(engine)->core().startEngine(); });
}

// Stop passes true and Abort passes false. What the flag means is settled inside stopEngine.
int32_t ZRCDriverEngineStop(ZRBHandle engine) {
    return statusCall([&] { lookupEngine(engine)->core().stopEngine(true); });
}

int32_t ZRCDriverEngineAbort(ZRBHandle engine) {
    return statusCall([&] { lookupEngine(engine)->core().stopEngine(false); });
}

int32_t ZRCDriverEngineTryStop(ZRBHandle engine) {
    // Makes the same call as ZRCDriverEngineAbort and reports true once it returns.
    // ZRCDriverEngineTryAbort forwards here, so the two try entries behave alike.
    return boolCall([&] {
        lookupEngine(engine)->core().stopEngine(false);
        return true;
    });
}

int32_t ZRCDriverEngineTryAbort(ZRBHandle engine) {
    return ZRCDriverEngineTryStop(engine);
}

int32_t ZRCDriverStreamStart(ZRBHandle stream) {
    return statusCall([&] { lookupStream(stream)->core().startStream(); });
}

int32_t ZRCDriverStreamStop(ZRBHandle stream) {
    // The stopStream flags per entry: Stop (true, false), Abort (false, true), TryStop (false,
    // false), TryAbort (false, true). TryAbort therefore makes Abort's call and differs only in
    // going through boolCall.
    return statusCall([&] { lookupStream(stream)->core().stopStream(true, false); });
}

int32_t ZRCDriverStreamAbort(ZRBHandle stream) {
    return statusCall([&] { lookupStream(stream)->core().stopStream(false, true); });
}

int32_t ZRCDriverStreamTryStop(ZRBHandle stream) {
    return boolCall([&] {
        lookupStream(stream)->core().stopStream(false, false);
        return true;
    });
}

int32_t ZRCDriverStreamTryAbort(ZRBHandle stream) {
    return boolCall([&] {
        lookupStream(stream)->core().stopStream(false, true);
        return true;
    });
}

int32_t ZRCDriverStreamIsRunning(ZRBHandle stream) {
    return boolCall([&] { return lookupStream(stream)->core().streamRunning(); });
}

int32_t ZRCDriverAcquisitionStart(ZRBHandle stream) {
    return statusCall([&] {
        auto ref = lookupStream(stream);
        // The engine starts before the stream. If the stream fails to start, the engine is stopped
        // again with the abort flag and the stream's exception is rethrown, so a failed start does
        // not leave the engine started.
        ref->core().startEngine();
        try {
            ref->core().startStream();
        } catch (...) {
            ref->core().stopEngine(false);
            throw;
        }
    });
}

int32_t ZRCDriverAcquisitionStop(ZRBHandle stream) {
    return statusCall([&] {
        auto ref = lookupStream(stream);
        // The reverse of the start order: the stream stops first with Stop's flags, then the
        // engine with false.
        ref->core().stopStream(true, false);
        ref->core().stopEngine(false);
    });
}

int32_t ZRCDriverAcquisitionAbort(ZRBHandle stream) {
    return statusCall([&] {
        auto ref = lookupStream(stream);
        // Same order as ZRCDriverAcquisitionStop, but the stream gets Abort's flags.
        ref->core().stopStream(false, true);
        ref->core().stopEngine(false);
    });
}

int32_t ZRCDriverStreamWait(ZRBHandle stream, int64_t timeoutMs, ZRBHandle* composite) {
    // The wait outcome is kept apart from statusCall's result, because a wait that ends without an
    // exception can still report its own code.
    int32_t status = ZRCDRIVER_WAIT_OK;
    const int32_t result = statusCall([&] {
        requireOut(composite, "composite out pointer");
        *composite = nullptr;
        // The reference taken here keeps the stream alive while waiting.
        auto ref = lookupStream(stream);
        status = ref->core().wait(timeoutMs, composite);
    });
    // A nonzero statusCall result (for example, a null composite pointer) wins, and status stays
    // unused. Otherwise the code from wait is returned.
    return result != 0 ? result : status;
}

}  // extern "C"
