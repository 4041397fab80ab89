/*
 * Builds a delivered buffer's "VinBuffer" node map on first request and lists the interfaces a
 * Composite answers to.
 */
#include "composite.h"

#include "memory_node_map.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

// The map is built once under mutex_ and then shared by every caller; its read-only values are
// taken from the image and FrameInfo at that first request.
std::shared_ptr<NodeMap> Composite::nodeMap(std::string_view name) {
    if (name != "VinBuffer") {
        throw zrbBase::out_of_range("no node map for name " + std::string(name));
    }
    std::lock_guard lock(mutex_);
    if (!buffer_) {
        auto map = std::make_shared<MemoryNodeMap>("VinBuffer", "Buffer of a delivered image");
        map->addInteger("SizeFilled", static_cast<int64_t>(image_->byteSize()), false);
        map->addInteger("Width", image_->width(), false);
        map->addInteger("Height", image_->height(), false);
        map->addInteger("FrameID", static_cast<int64_t>(info_.frameId), false);
        map->addInteger("Timestamp", static_cast<int64_t>(info_.timestampNs), false);
        map->addBoolean("ImagePresent", true).writable = false;
        buffer_ = std::move(map);
    }
    return buffer_;
}

void Composite::listInterfaces(InterfaceList& list) {
    // The explicit casts pick which base's pointer each interface entry carries.
    list.add(kCompositeInterface, static_cast<KitObject*>(this));
    list.add(kImageInterface, image_.get());
    list.add(kNodeMapHostInterface, static_cast<NodeMapHost*>(this));
}

}  // namespace Contracts::Kit
