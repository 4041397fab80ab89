// A mock device: its node maps, notification hub and streams.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mock_config.h"
#include "node_map.h"
#include "notification_hub.h"

namespace Contracts::Kit {

class DeviceObject final : public KitObject, public NodeMapHost {
public:
    explicit DeviceObject(DeviceConfig config);

    const DeviceConfig& config() const { return config_; }
    NotificationHub& hub() const { return *hub_; }
    int32_t streamCount() const { return static_cast<int32_t>(streams_.size()); }
    // A new reference to the stream handle of an index.
    zrbBase::Handle stream(int32_t index) const;

    bool hasEnumerableNodeMaps() const override { return !config_.legacyNodeMap; }
    bool hasLegacyNodeMap() const override { return config_.legacyNodeMap; }
    std::vector<std::string> nodeMapNames() const override;
    std::shared_ptr<NodeMap> nodeMap(std::string_view name) override;
    std::string description() const override;

protected:
    void listInterfaces(InterfaceList& list) override;

private:
    DeviceConfig config_;
    std::shared_ptr<NotificationHub> hub_;
    std::vector<std::pair<std::string, std::shared_ptr<NodeMap>>> maps_;
    std::vector<zrbBase::Handle> streams_;
};

// The information item of a device description.
std::string deviceInfo(const DeviceConfig& config, int32_t item);

}  // namespace Contracts::Kit
