// An opened camera as a kit device: its feature tree as the node map
// "Device", the transport layer's descriptions, and one image stream.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camera.h"
#include "device_base.h"

namespace Contracts::Kit::Aravis {

class CameraDevice final : public DeviceBase {
public:
    explicit CameraDevice(std::shared_ptr<Camera> camera);

    const DeviceIdentity& identity() const override { return camera_->identity(); }
    NotificationHub& hub() const override { return *hub_; }
    int32_t streamCount() const override { return 1; }
    zrbBase::Handle stream(int32_t index) const override;

    bool hasEnumerableNodeMaps() const override { return true; }
    bool hasLegacyNodeMap() const override { return false; }
    std::vector<std::string> nodeMapNames() const override;
    std::shared_ptr<NodeMap> nodeMap(std::string_view name) override;
    std::string description() const override { return camera_->name(); }

private:
    std::shared_ptr<Camera> camera_;
    std::shared_ptr<NotificationHub> hub_;
    std::vector<std::pair<std::string, std::shared_ptr<NodeMap>>> maps_;
    zrbBase::Handle stream_;
};

}  // namespace Contracts::Kit::Aravis
