// A camera opened by the kit's driver: its node maps, its streams and its
// notifications. Devices are shared (std::shared_ptr) and hold one reference
// to their driver handle, given back with the last holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zrb/genapi/node_map.h"
#include "zrb/kit_handle.h"
#include "zrb/node_map_table.h"
#include "zrb/notify_observable.h"

namespace Zrb {

class Image;

namespace Driver {
class StreamBase;
}

enum class StreamType { Image, Composite, PointCloud, Legacy };

// The keys of a device's two notification sources.
namespace NotificationSources {
inline constexpr const wchar_t* Acquisition = L"Acquisition";  // started, stopped
inline constexpr const wchar_t* Transfer = L"Transfer";        // lost frames, skipped files
}  // namespace NotificationSources

class Device : public std::enable_shared_from_this<Device> {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The stream of an index, made on first request; std::out_of_range
    // "stream index out of range" unless index < StreamCount().
    virtual std::shared_ptr<Driver::StreamBase> Stream(std::size_t index);
    // std::logic_error "device image not implemented" unless the device
    // keeps one.
    virtual std::shared_ptr<Image> DeviceImage();
    // std::logic_error "streams not implemented".
    virtual std::shared_ptr<Driver::StreamBase> CreateStream(std::size_t index, StreamType type);
    // Subscribes to the driver's notifications when the device offers them;
    // they reach the sources of Notifications().
    virtual void SetupNotifications();

    ZRBHandle Handle() const noexcept { return handle_.get(); }
    std::size_t StreamCount() const;

    std::vector<std::wstring> NodeMapNames() const { return nodeMaps_.Names(); }
    // std::out_of_range "no node map for name" for a name the driver did
    // not report.
    std::shared_ptr<GenApi::NodeMap> NodeMap(const std::wstring& name) {
        return nodeMaps_.Get(name);
    }

    // A source of NotificationSources, or null when the device has none.
    std::shared_ptr<NotifyObservable> Notifications(const std::wstring& source) const;

protected:
    // Takes the reference over and asks the driver for the device's node
    // maps and notification capability.
    explicit Device(KitHandle handle);

    // count empty stream slots, for devices that know how many they have.
    void PrepareStreamSlots(std::size_t count);
    void SetDeviceImage(std::shared_ptr<Image> image);

private:
    static void OnKitNotification(void* context, int32_t event, const char* text) noexcept;

    KitHandle handle_;
    NodeMapTable nodeMaps_;

    mutable std::mutex streamsMutex_;
    std::vector<std::shared_ptr<Driver::StreamBase>> streams_;

    std::mutex deviceImageMutex_;
    std::shared_ptr<Image> deviceImage_;

    mutable std::mutex notificationsMutex_;
    std::map<std::wstring, std::shared_ptr<NotifyObservable>> notifications_;
    std::optional<uint64_t> notificationCookie_;
};

}  // namespace Zrb
