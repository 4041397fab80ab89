// The object side of a kit handle: the base library finds an object's
// interfaces through slot 1 and disposes it through slot 2 at the last
// release. The slot order is part of the contract.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZRBase.h"

namespace ZRB {

struct InterfaceEntry {
    ZRBTypeId type;
    void* object;
};

class IDisposableType {
public:
    // With a null array: writes the number of entries to *count. Otherwise
    // fills at most *count entries of the array.
    virtual int32_t GetInterfaces(InterfaceEntry* entries, std::size_t* count) = 0;
    virtual void Dispose() { delete this; }
    virtual ~IDisposableType() = default;
};

}  // namespace ZRB
