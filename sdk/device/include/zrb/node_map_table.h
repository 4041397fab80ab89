// The node maps of one kit object (device, stream, delivered buffer): the
// names are read when the table is made, each map is made on first use and
// kept from then on.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "zrb/genapi/node_map.h"

namespace Zrb {

class NodeMapTable {
public:
    // Registers the owner's enumerable node maps, or its single legacy map
    // under "Device"; an owner with neither (or a count of zero) leaves the
    // table empty. The owner's handle must outlive the table.
    explicit NodeMapTable(ZRBHandle owner);
    NodeMapTable(const NodeMapTable&) = delete;
    NodeMapTable& operator=(const NodeMapTable&) = delete;

    std::vector<std::wstring> Names() const;

    // std::out_of_range "no node map for name" for a name the owner did not
    // report; the kit's error when the map cannot be had.
    std::shared_ptr<GenApi::NodeMap> Get(const std::wstring& name);

private:
    ZRBHandle owner_;
    mutable std::mutex mutex_;
    std::map<std::wstring, std::shared_ptr<GenApi::NodeMap>> maps_;  // null until first use
};

}  // namespace Zrb
