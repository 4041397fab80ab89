// What the driver's entries need of an opened device, whatever its
// transport: its identity, notifications, streams and node maps.
#pragma once

#include <cstdint>

#include "device_identity.h"
#include "node_map.h"
#include "notification_hub.h"
#include "zrbBase/handle.h"

namespace Contracts::Kit {

class DeviceBase : public KitObject, public NodeMapHost {
public:
    virtual const DeviceIdentity& identity() const = 0;
    virtual NotificationHub& hub() const = 0;
    virtual int32_t streamCount() const = 0;
    // A new reference to the stream handle of an index; throws "stream
    // index out of range".
    virtual zrbBase::Handle stream(int32_t index) const = 0;

protected:
    void listInterfaces(InterfaceList& list) final {
        list.add(kDeviceInterface, this);
        list.add(kNodeMapHostInterface, static_cast<NodeMapHost*>(this));
    }
};

}  // namespace Contracts::Kit
