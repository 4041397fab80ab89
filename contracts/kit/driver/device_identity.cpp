/*
 * Maps a driver information item number to the matching text of a device identity; the access
 * token is built from three of its fields, and an item number outside the handled cases is
 * rejected with an out-of-range exception.
 */
#include "device_identity.h"

#include "ZRCDriver.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

std::string DeviceIdentity::accessToken() const {
    // Fields are joined as they stand, e.g. transport "TL", interface "IF" and device "D" give
    // "TL::IF::D".
    return transportLayerId + "::" + interfaceId + "::" + deviceId;
}

std::string deviceInfo(const DeviceIdentity& identity, int32_t item) {
    switch (item) {
        case ZRCDRIVER_INFO_ACCESS_TOKEN:
            return identity.accessToken();
        case ZRCDRIVER_INFO_ID:
            return identity.deviceId;
        case ZRCDRIVER_INFO_SERIAL_NUMBER:
            return identity.serialNumber;
        case ZRCDRIVER_INFO_USER_NAME:
            return identity.userName;
        case ZRCDRIVER_INFO_MODEL:
            return identity.model;
        case ZRCDRIVER_INFO_VERSION:
            return identity.version;
        case ZRCDRIVER_INFO_VENDOR:
            return identity.vendor;
        case ZRCDRIVER_INFO_INTERFACE_ID:
            return identity.interfaceId;
        case ZRCDRIVER_INFO_TRANSPORT_LAYER_ID:
            return identity.transportLayerId;
        default:
            throw zrbBase::out_of_range("unknown device information item " + std::to_string(item));
    }
}

}  // namespace Contracts::Kit
