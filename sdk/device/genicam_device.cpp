/*
 * Creates devices over a driver handle and the streams they hold. Create shares the handle, builds
 * the device through the passkey and only then subscribes to notifications. The constructor sizes
 * the stream slots from the driver's stream count. CreateStream fetches the driver's stream of an
 * index and wraps it in the class the requested type selects.
 */
#include "zrb/driver/genicam_device.h"

#include <stdexcept>
#include <utility>

#include "ZRCDriver.h"
#include "zrb/driver/composite_stream.h"
#include "zrb/driver/image_stream.h"
#include "zrb/driver/point_cloud_stream.h"
#include "zrb/kit_error.h"

namespace Zrb::Driver {

std::shared_ptr<Device> GenICamDevice::Create(ZRBHandle driverHandle) {
    auto device = std::make_shared<GenICamDevice>(Passkey{}, ShareHandle(driverHandle));
    // Runs after make_shared returns, so the device is fully built and already held by a
    // shared_ptr when it subscribes.
    device->SetupNotifications();
    return device;
}

GenICamDevice::GenICamDevice(Passkey, KitHandle handle) : Device(std::move(handle)) {
    const int32_t count = ZRCDriverStreamCount(Handle());
    // A negative count is the driver's error status; it is passed on as the caller code.
    if (count < 0) {
        ThrowLastKitError(count);
    }
    PrepareStreamSlots(static_cast<std::size_t>(count));
}

std::shared_ptr<Image> GenICamDevice::DeviceImage() {
    throw std::logic_error("ModCedar devices do not support a device image");
}

std::shared_ptr<StreamBase> GenICamDevice::CreateStream(std::size_t index, StreamType type) {
    if (type == StreamType::Legacy) {
        throw std::logic_error("legacy stream cannot be created from handle");
    }
    // The driver takes an int32_t index, so 2147483648 is rejected here rather than wrapped to a
    // negative value.
    if (index > static_cast<std::size_t>(INT32_MAX)) {
        throw std::out_of_range("stream index out of range");
    }
    KitHandle stream;
    CheckKit(ZRCDriverGetStream(Handle(), static_cast<int32_t>(index), stream.out()));
    switch (type) {
        case StreamType::Composite:
            return CompositeStream::Adopt(std::move(stream));
        case StreamType::PointCloud:
            return PointCloudStream::Adopt(std::move(stream));
        // Reached only for StreamType::Image, because Legacy was rejected above.
        default:
            return ImageStream::Adopt(std::move(stream));
    }
}

}  // namespace Zrb::Driver
