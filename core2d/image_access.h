// What the filter needs of the kit's image library, in one place.
#pragma once

#include <cstdint>

#include "ZRCImg.h"
#include "zrbBase/plane_access.h"

namespace Zrb::Core2D {

struct ImageFacts {
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 0;
    uint32_t dataType = 0;  // of plane 0
};

ImageFacts imageFacts(ZRCImgHandle image);
int32_t bitsPerPixel(uint32_t dataType);

// False when the image library grants no linear access to the plane.
bool linearAccess(ZRCImgHandle image, int32_t plane, zrbBase::PlaneAccess& access);

}  // namespace Zrb::Core2D
