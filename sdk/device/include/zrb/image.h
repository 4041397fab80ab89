// An image of the kit's image library: its geometry, its planes and
// resampled copies. Images are shared (std::shared_ptr) and hold one
// reference to their image handle.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ZRCImg.h"
#include "zrb/kit_handle.h"

namespace Zrb {

class ImagePlane;

class Image {
    struct Passkey {};

public:
    // A reference of the image's own to imageHandle (any kit image, a
    // delivered composite included); std::invalid_argument "handle must not
    // be null" for null and "image handle must be an IImage object" for an
    // object the image library does not take for an image.
    static std::shared_ptr<Image> Create(ZRBHandle imageHandle);
    // Takes the reference over, with the same checks.
    static std::shared_ptr<Image> Adopt(KitHandle image);

    Image(Passkey, KitHandle image) : Image(std::move(image)) {}
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    ZRBHandle Handle() const noexcept { return handle_.get(); }

    int32_t Width() const;
    int32_t Height() const;
    int32_t PlaneCount() const;
    // ZRCIMG_DT_*; std::out_of_range "plane index out of range".
    uint32_t DataType(int32_t plane) const;

    // std::out_of_range "plane index out of range".
    std::shared_ptr<ImagePlane> Plane(int32_t index) const;

    // A new image of newWidth x newHeight showing the inclusive area.
    std::shared_ptr<Image> CreateImageMap(const ZRCImgRect& area, int32_t newWidth,
                                          int32_t newHeight) const;

    bool Contains(int32_t x, int32_t y) const;

protected:
    // Takes over a reference the caller has checked to be an image.
    explicit Image(KitHandle image);

    void RequirePlane(int32_t index) const;

private:
    KitHandle handle_;
};

}  // namespace Zrb
