/*
 * Thin wrappers over the kit's image library. imageFacts reads the size, plane count and plane 0's
 * data type from a handle. linearAccess turns one plane's base pointer and byte increments into a
 * PlaneAccess.
 */
#include "image_access.h"

#include "ZRCUtilities.h"

namespace Zrb::Core2D {

ImageFacts imageFacts(ZRCImgHandle image) {
    ImageFacts facts;
    facts.width = ZRCImgWidth(image);
    facts.height = ZRCImgHeight(image);
    facts.planes = ZRCImgPlaneCount(image);
    facts.dataType = ZRCImgPlaneDataType(image, 0);
    return facts;
}

int32_t bitsPerPixel(uint32_t dataType) {
    return ZRCImgBitsPerPixel(dataType);
}

bool linearAccess(ZRCImgHandle image, int32_t plane, zrbBase::PlaneAccess& access) {
    void* base = nullptr;
    std::ptrdiff_t xinc = 0;
    std::ptrdiff_t yinc = 0;
    // A zero return and a null base both mean no access; access is then left unchanged.
    if (ZRCUtilitiesLinearAccess(image, plane, &base, &xinc, &yinc) == 0 || base == nullptr) {
        return false;
    }
    access = {static_cast<std::byte*>(base), xinc, yinc};
    return true;
}

}  // namespace Zrb::Core2D
