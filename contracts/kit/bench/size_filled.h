// What the kit's benchmarks read of every delivered composite, as a host
// does: its byte size, the integer node "SizeFilled" of its "VinBuffer" node
// map (-1 when it cannot be read).
#pragma once

#include <cstdint>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "zrbBase/handle.h"

namespace Contracts::Kit::Bench {

inline int64_t sizeFilled(ZRBHandle composite) {
    zrbBase::Handle map;
    zrbBase::Handle node;
    int64_t size = -1;
    if (NMH2GetNodeMap(composite, "VinBuffer", map.out()) == 0 &&
        ZRGenApiGetNode(map.get(), "SizeFilled", node.out()) == 0) {
        ZRGenApiGetInteger(node.get(), &size);
    }
    return size;
}

}  // namespace Contracts::Kit::Bench
