// The device the script lab makes from the driver handle a vision script
// hands back.
#pragma once

#include <memory>

#include "zrb/device.h"

namespace Zrb::Driver {

class GenICamDevice : public Device {
    struct Passkey {};

public:
    // A reference of the device's own to driverHandle; std::invalid_argument
    // "handle must not be null" for null, the kit's error for a handle that
    // is no device.
    static std::shared_ptr<Device> Create(ZRBHandle driverHandle);

    GenICamDevice(Passkey, KitHandle handle);

    // std::logic_error "ModCedar devices do not support a device image".
    std::shared_ptr<Image> DeviceImage() override;
    // An ImageStream, CompositeStream or PointCloudStream over the driver's
    // stream of that index; std::logic_error "legacy stream cannot be
    // created from handle" for StreamType::Legacy.
    std::shared_ptr<StreamBase> CreateStream(std::size_t index, StreamType type) override;
};

}  // namespace Zrb::Driver
