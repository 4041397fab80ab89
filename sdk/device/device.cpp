/*
 * Wraps a device handle: streams are created on first request in slots sized by
 * PrepareStreamSlots, the device image must be set by SetDeviceImage before DeviceImage hands it
 * out, and kit notifications are registered once and routed by event kind to one of two
 * observables. Streams, image and notifications each have their own mutex.
 */
#include "zrb/device.h"

#include <stdexcept>
#include <utility>

#include "ZRCDriver.h"
#include "zrb/driver/stream_base.h"
#include "zrb/image.h"
#include "zrb/kit_error.h"

namespace Zrb {

// nodeMaps_ reads handle_ after it has been moved in, so handle_ must be declared before it.
Device::Device(KitHandle handle) : handle_(std::move(handle)), nodeMaps_(handle_.get()) {
    if (ZRCDriverHasNotifications(handle_.get()) != 0) {
        // The observables exist only when the driver has notifications; without them
        // SetupNotifications registers nothing.
        notifications_.emplace(NotificationSources::Acquisition,
                               std::make_shared<NotifyObservable>());
        notifications_.emplace(NotificationSources::Transfer, std::make_shared<NotifyObservable>());
    }
}

Device::~Device() {
    // The driver calls back no more once this returns.
    if (notificationCookie_) {
        ZRCDriverUnregisterNotification(handle_.get(), *notificationCookie_);
    }
}

std::shared_ptr<Driver::StreamBase> Device::Stream(std::size_t index) {
    std::lock_guard lock(streamsMutex_);
    // Slots exist only after PrepareStreamSlots; before that every index is out of range.
    if (index >= streams_.size()) {
        throw std::out_of_range("stream index out of range");
    }
    if (!streams_[index]) {
        // Created while streamsMutex_ is held, so two threads asking for one index get the same
        // stream.
        streams_[index] = CreateStream(index, StreamType::Image);
    }
    return streams_[index];
}

std::shared_ptr<Image> Device::DeviceImage() {
    std::lock_guard lock(deviceImageMutex_);
    if (!deviceImage_) {
        throw std::logic_error("device image not implemented");
    }
    return deviceImage_;
}

std::shared_ptr<Driver::StreamBase> Device::CreateStream(std::size_t, StreamType) {
    throw std::logic_error("streams not implemented");
}

void Device::SetupNotifications() {
    std::lock_guard lock(notificationsMutex_);
    if (notifications_.empty() || notificationCookie_) {
        return;
    }
    uint64_t cookie = 0;
    // this goes to the driver as context, so the registration must end before the device does,
    // which the destructor sees to.
    CheckKit(
        ZRCDriverRegisterNotification(handle_.get(), &Device::OnKitNotification, this, &cookie));
    notificationCookie_ = cookie;
}

std::size_t Device::StreamCount() const {
    std::lock_guard lock(streamsMutex_);
    return streams_.size();
}

std::shared_ptr<NotifyObservable> Device::Notifications(const std::wstring& source) const {
    std::lock_guard lock(notificationsMutex_);
    const auto entry = notifications_.find(source);
    return entry == notifications_.end() ? nullptr : entry->second;
}

void Device::PrepareStreamSlots(std::size_t count) {
    std::lock_guard lock(streamsMutex_);
    // assign empties every slot; streams already handed out stay alive with their holders.
    streams_.assign(count, nullptr);
}

void Device::SetDeviceImage(std::shared_ptr<Image> image) {
    std::lock_guard lock(deviceImageMutex_);
    deviceImage_ = std::move(image);
}

void Device::OnKitNotification(void* context, int32_t event, const char* text) noexcept {
    const auto* device = static_cast<const Device*>(context);
    // Acquisition start and stop go to the acquisition source, every other event to the transfer
    // source; a null text is passed on as empty.
    const bool acquisition = event == ZRCDRIVER_EVENT_ACQUISITION_STARTED ||
                             event == ZRCDRIVER_EVENT_ACQUISITION_STOPPED;
    try {
        if (auto source = device->Notifications(acquisition ? NotificationSources::Acquisition
                                                            : NotificationSources::Transfer)) {
            source->Notify(NotifyArgs{event, text != nullptr ? text : ""});
        }
    } catch (...) {
        // Nothing may unwind into the driver's thread.
    }
}

}  // namespace Zrb
