// A delivered buffer: the image plus its "VinBuffer" node map, built on
// first request.
#pragma once

#include <memory>
#include <mutex>

#include "image.h"
#include "node_map.h"

namespace Contracts::Kit {

// Copied into the node map's FrameID and Timestamp nodes, as signed 64-bit values.
struct FrameInfo {
    uint64_t frameId = 0;
    uint64_t timestampNs = 0;
};

// Owns the image. buffer_ stays null until nodeMap first asks for it, and mutex_ guards only that
// lazy creation.
class Composite final : public KitObject, public NodeMapHost {
public:
    Composite(std::unique_ptr<Image> image, FrameInfo info)
        : image_(std::move(image)), info_(info) {}

    bool hasEnumerableNodeMaps() const override { return true; }
    bool hasLegacyNodeMap() const override { return false; }
    std::vector<std::string> nodeMapNames() const override { return {"VinBuffer"}; }
    std::shared_ptr<NodeMap> nodeMap(std::string_view name) override;

protected:
    void listInterfaces(InterfaceList& list) override;

private:
    std::unique_ptr<Image> image_;
    FrameInfo info_;
    std::mutex mutex_;
    std::shared_ptr<NodeMap> buffer_;
};

}  // namespace Contracts::Kit
