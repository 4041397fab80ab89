#include "cameras.h"

#include <arv.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "aravis_error.h"
#include "camera.h"
#include "camera_device.h"
#include "glib_holder.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

constexpr const char* kFakeSwitch = "ZRCDRIVER_ARAVIS_FAKE";

// How long discovery spends on asking the cameras found for what only they
// tell.
constexpr auto kCompletionTime = std::chrono::seconds(2);

// Aravis's device list is process-wide and not thread-safe.
std::mutex& systemLock() {
    static std::mutex lock;
    return lock;
}

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

void updateDeviceList() {
    if (std::getenv(kFakeSwitch) != nullptr) {
        arv_enable_interface("Fake");
    }
    arv_update_device_list();
}

// A string feature of an open camera, empty when it has none.
std::string feature(ArvDevice* device, const char* name) {
    if (!arv_device_is_feature_available(device, name, nullptr)) {
        return {};
    }
    return text(arv_device_get_string_feature_value(device, name, nullptr));
}

// The discovery entry of a device id; system lock held.
DeviceIdentity identityAt(unsigned index) {
    DeviceIdentity identity;
    identity.transportLayerId = kTransportLayerId;
    identity.interfaceId = text(arv_get_device_protocol(index));
    identity.deviceId = text(arv_get_device_id(index));
    identity.serialNumber = text(arv_get_device_serial_nbr(index));
    identity.model = text(arv_get_device_model(index));
    identity.vendor = text(arv_get_device_vendor(index));
    return identity;
}

// What only the camera itself tells (its user-defined name and version),
// and what discovery would have told when it has not seen the camera.
void completeFrom(ArvDevice* device, DeviceIdentity& identity) {
    identity.userName = feature(device, "DeviceUserID");
    identity.version = feature(device, "DeviceVersion");
    const auto fill = [device](std::string& item, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (item.empty()) {
                item = feature(device, name);
            }
        }
    };
    fill(identity.vendor, {"DeviceVendorName"});
    fill(identity.model, {"DeviceModelName"});
    fill(identity.serialNumber, {"DeviceSerialNumber", "DeviceID"});
}

GLib::GObjectRef<ArvDevice> openById(const std::string& id, GLib::GErrorHolder& error) {
    return GLib::GObjectRef<ArvDevice>::adopt(arv_open_device(id.c_str(), error.out()));
}

}  // namespace

std::vector<DeviceIdentity> discoverCameras() {
    std::lock_guard lock(systemLock());
    updateDeviceList();
    std::vector<DeviceIdentity> cameras;
    for (unsigned i = 0; i < arv_get_n_devices(); ++i) {
        cameras.push_back(identityAt(i));
    }
    // A camera that another program (or this one) controls cannot be
    // opened now, and one that does not answer is not waited for beyond a
    // few seconds in all: it is listed without its name and version.
    const auto deadline = std::chrono::steady_clock::now() + kCompletionTime;
    for (auto& camera : cameras) {
        GLib::GErrorHolder error;
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        if (auto device = openById(camera.deviceId, error)) {
            completeFrom(device.get(), camera);
        }
    }
    return cameras;
}

bool isCameraToken(const std::string& accessToken) {
    return accessToken.rfind(std::string(kTransportLayerId) + "::", 0) == 0;
}

zrbBase::Handle openCamera(const std::string& accessToken) {
    const std::size_t interfaceStart = std::string(kTransportLayerId).size() + 2;
    const std::size_t idStart = accessToken.find("::", interfaceStart);
    if (!isCameraToken(accessToken) || idStart == std::string::npos) {
        throw zrbBase::invalid_argument("no device for access token \"" + accessToken + "\"");
    }
    const std::string id = accessToken.substr(idStart + 2);

    std::unique_lock lock(systemLock());
    GLib::GErrorHolder error;
    GLib::GObjectRef<ArvDevice> device = openById(id, error);
    if (!device) {
        // Not seen since the last discovery (or never): look again.
        updateDeviceList();
        device = openById(id, error);
    }
    if (!device) {
        check(error, "cannot open the camera " + id);
        throw zrbBase::invalid_argument("no device for access token \"" + accessToken + "\"");
    }
    DeviceIdentity identity;
    for (unsigned i = 0; i < arv_get_n_devices(); ++i) {
        if (text(arv_get_device_id(i)) == id) {
            identity = identityAt(i);
        }
    }
    lock.unlock();
    if (identity.deviceId.empty()) {
        identity.transportLayerId = kTransportLayerId;
        identity.interfaceId = accessToken.substr(interfaceStart, idStart - interfaceStart);
        identity.deviceId = id;
    }
    completeFrom(device.get(), identity);
    // Writes outside a feature's limits or access fail rather than being
    // passed on to the camera.
    arv_device_set_range_check_policy(device.get(), ARV_RANGE_CHECK_POLICY_ENABLE);
    arv_device_set_access_check_policy(device.get(), ARV_ACCESS_CHECK_POLICY_ENABLE);
    if (ARV_IS_GV_DEVICE(device.get())) {
        // The largest packets the path to the camera carries.
        arv_gv_device_auto_packet_size(ARV_GV_DEVICE(device.get()), nullptr);
    }
    auto camera = std::make_shared<Camera>(std::move(device), std::move(identity));
    return makeHandle(std::make_unique<CameraDevice>(std::move(camera)));
}

}  // namespace Contracts::Kit::Aravis
