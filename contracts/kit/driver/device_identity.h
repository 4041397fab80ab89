// What discovery reports of a device and what an opened device tells about
// itself, whatever its transport: the texts behind ZRCDRIVER_INFO_*.
#pragma once

#include <cstdint>
#include <string>

namespace Contracts::Kit {

struct DeviceIdentity {
    std::string transportLayerId;
    std::string interfaceId;
    std::string deviceId;
    std::string serialNumber;
    std::string userName;
    std::string model;
    std::string version;
    std::string vendor;

    // "<transport layer>::<interface>::<device>", what opening takes.
    std::string accessToken() const;
};

// The information item of a device; throws for an unknown item.
std::string deviceInfo(const DeviceIdentity& identity, int32_t item);

}  // namespace Contracts::Kit
