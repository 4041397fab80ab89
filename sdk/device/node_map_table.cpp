/*
 * Lists the node maps one kit object reports and makes each map lazily, sharing it from then on.
 * Both Names and Get lock the same mutex.
 */
#include "zrb/node_map_table.h"

#include <stdexcept>

#include "ZRCDriver.h"
#include "checked_calls.h"
#include "kit_text.h"
#include "zrb/node_map_names.h"
#include "zrbBase/utf8.h"

namespace Zrb {

NodeMapTable::NodeMapTable(ZRBHandle owner) : owner_(owner) {
    if (ZRCDriverHasNodeMaps(owner) != 0) {
        const int32_t count = ZRCDriverNodeMapCount(owner);
        // A negative count is a failure status and is thrown as the kit's last error.
        if (count < 0) {
            ThrowLastKitError(count);
        }
        for (int32_t index = 0; index < count; ++index) {
            const std::string name = ReadKitText<char>([&](char* buffer, std::size_t* size) {
                return ZRCDriverNodeMapName(owner, index, buffer, size);
            });
            // The names go into a map, so Names returns them sorted, for example Device, TLDevice,
            // TLInterface, TLSystem.
            maps_.emplace(zrbBase::widen(name), nullptr);
        }
    } else if (ZRCDriverHasLegacyNodeMap(owner) != 0) {
        maps_.emplace(NodeMapNames::Device, nullptr);
    }
}

std::vector<std::wstring> NodeMapTable::Names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> names;
    names.reserve(maps_.size());
    for (const auto& entry : maps_) {
        names.push_back(entry.first);
    }
    return names;
}

std::shared_ptr<GenApi::NodeMap> NodeMapTable::Get(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    const auto entry = maps_.find(name);
    if (entry == maps_.end()) {
        throw std::out_of_range("no node map for name");
    }
    // The map is built while the lock is held, so concurrent first calls build it only once. If
    // building throws, the entry stays null and the next Get tries again.
    if (!entry->second) {
        KitHandle handle = CheckedCalls::GetNodeMap(owner_, zrbBase::narrow(name).c_str());
        entry->second = GenApi::NodeMap::Create(std::move(handle), name, owner_);
    }
    return entry->second;
}

}  // namespace Zrb
