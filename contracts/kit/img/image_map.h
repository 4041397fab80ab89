#pragma once

#include <memory>

#include "ZRCImg.h"
#include "image.h"

namespace Contracts::Kit {

// A planar copy of the inclusive area at newWidth x newHeight; each target
// pixel takes the source pixel nearest to its centre.
std::unique_ptr<Image> createImageMap(const Image& source, const ZRCImgRect& area, int32_t newWidth,
                                      int32_t newHeight);

}  // namespace Contracts::Kit
