// A mock device: its node maps, notification hub and streams.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device_base.h"
#include "mock_config.h"

namespace Contracts::Kit {

// Which of the device's "Width" and "Height" a pipeline stream's frames are
// scaled to: those the description gives, and those written since.
struct RequestedSize {
    std::atomic<bool> width{false};
    std::atomic<bool> height{false};
};

class DeviceObject final : public DeviceBase {
public:
    explicit DeviceObject(DeviceConfig config);
    ~DeviceObject() override;

    const DeviceIdentity& identity() const override { return config_; }
    NotificationHub& hub() const override { return *hub_; }
    int32_t streamCount() const override { return static_cast<int32_t>(streams_.size()); }
    zrbBase::Handle stream(int32_t index) const override;

    bool hasEnumerableNodeMaps() const override { return !config_.legacyNodeMap; }
    bool hasLegacyNodeMap() const override { return config_.legacyNodeMap; }
    std::vector<std::string> nodeMapNames() const override;
    std::shared_ptr<NodeMap> nodeMap(std::string_view name) override;
    std::string description() const override;

private:
    // Marks the size requested once "Width" or "Height" is written.
    void watchSize(NodeMap& map);
    static void sizeWritten(void* context, const char* node);

    DeviceConfig config_;
    std::shared_ptr<RequestedSize> requestedSize_;
    std::vector<std::pair<Node*, uint64_t>> sizeHandlers_;
    std::shared_ptr<NotificationHub> hub_;
    std::vector<std::pair<std::string, std::shared_ptr<NodeMap>>> maps_;
    std::vector<zrbBase::Handle> streams_;
};

}  // namespace Contracts::Kit
