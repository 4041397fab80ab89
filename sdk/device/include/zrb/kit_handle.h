// Kit objects (devices, streams, node maps, nodes, images) held by this
// layer: each kept handle is shared once and released once, through the
// image library's object operations, which accept every kind of kit object.
#pragma once

#include "ZRCImg.h"
#include "zrbBase/handle.h"

namespace Zrb {

struct ImageLibraryReferences {
    static bool share(ZRBHandle handle) noexcept { return ZRCImgShare(handle) == 0; }
    static void release(ZRBHandle handle) noexcept { ZRCImgRelease(handle); }
};

using KitHandle = zrbBase::BasicHandle<ImageLibraryReferences>;

// A reference of the layer's own to a handle somebody else holds (the
// Python side, a test). Throws std::invalid_argument "handle must not be
// null" for null and the kit's error for a handle it does not know.
KitHandle ShareHandle(ZRBHandle handle);

// Throws std::invalid_argument "handle must not be null" when empty.
void RequireHandle(ZRBHandle handle);

}  // namespace Zrb
