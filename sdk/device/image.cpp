/*
 * Wraps an image-library handle as a shared Image. The factories check that the handle is non-null
 * and is an image before constructing. Width, Height and PlaneCount ask the library on every call
 * instead of caching. A zero or negative answer becomes the last kit error under kFalseAnswerCode.
 * Plane and DataType first check the index against the current plane count.
 */
#include "zrb/image.h"

#include <stdexcept>
#include <utility>

#include "checked_calls.h"
#include "zrb/image_plane.h"
#include "zrb/kit_error.h"

namespace Zrb {

namespace {

// The image library answers 0 for a handle it cannot read.
int32_t requirePositive(int32_t value) {
    // Zero and negative answers both count as failure, so callers only ever see positive sizes.
    if (value <= 0) {
        ThrowLastKitError(kFalseAnswerCode);
    }
    return value;
}

}  // namespace

std::shared_ptr<Image> Image::Create(ZRBHandle imageHandle) {
    return Adopt(ShareHandle(imageHandle));
}

std::shared_ptr<Image> Image::Adopt(KitHandle image) {
    RequireHandle(image.get());
    if (!CheckedCalls::IsImage(image.get())) {
        throw std::invalid_argument("image handle must be an IImage object");
    }
    return std::make_shared<Image>(Passkey{}, std::move(image));
}

Image::Image(KitHandle image) : handle_(std::move(image)) {}

Image::~Image() = default;

int32_t Image::Width() const {
    return requirePositive(ZRCImgWidth(Handle()));
}

int32_t Image::Height() const {
    return requirePositive(ZRCImgHeight(Handle()));
}

int32_t Image::PlaneCount() const {
    return requirePositive(ZRCImgPlaneCount(Handle()));
}

void Image::RequirePlane(int32_t index) const {
    // PlaneCount is read anew each time, so with 3 planes index 3 throws out_of_range. A failed
    // count throws the kit error instead.
    if (index < 0 || index >= PlaneCount()) {
        throw std::out_of_range("plane index out of range");
    }
}

uint32_t Image::DataType(int32_t plane) const {
    RequirePlane(plane);
    const uint32_t type = ZRCImgPlaneDataType(Handle(), plane);
    // A zero data type is the library's failure answer, not a valid type.
    if (type == 0) {
        ThrowLastKitError(kFalseAnswerCode);
    }
    return type;
}

std::shared_ptr<ImagePlane> Image::Plane(int32_t index) const {
    RequirePlane(index);
    // The plane gets a reference of its own, so its access table stays valid even after this Image
    // is released.
    return std::make_shared<ImagePlane>(ShareHandle(Handle()), index);
}

std::shared_ptr<Image> Image::CreateImageMap(const ZRCImgRect& area, int32_t newWidth,
                                             int32_t newHeight) const {
    return std::make_shared<Image>(
        Passkey{}, CheckedCalls::CreateImageMap(Handle(), area, newWidth, newHeight));
}

bool Image::Contains(int32_t x, int32_t y) const {
    // Negative coordinates return false without asking the library. Otherwise a failed Width or
    // Height throws rather than returning false.
    return x >= 0 && y >= 0 && x < Width() && y < Height();
}

}  // namespace Zrb
