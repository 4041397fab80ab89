// One plane of an image, read through the kit's pixel-access table: sample
// (x, y) lies at Base() + ColumnOffset(x) + RowOffset(y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZRCImg.h"
#include "zrb/kit_handle.h"

namespace Zrb {

// A two-dimensional array of samples.
class IArray {
public:
    virtual ~IArray() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // ZRCIMG_DT_*
    virtual uint32_t DataType() const = 0;
    // The first byte of sample (x, y); std::invalid_argument "invalid image
    // position" outside the array.
    virtual std::byte* Address(int32_t x, int32_t y) const = 0;
};

class ImagePlane : public IArray {
public:
    // Keeps a reference of its own to the image, so that the access table
    // stays valid; made by Image::Plane, which checks the index.
    ImagePlane(KitHandle image, int32_t index);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    uint32_t DataType() const override { return dataType_; }
    std::byte* Address(int32_t x, int32_t y) const override;

    int32_t Index() const noexcept { return index_; }
    std::byte* Base() const noexcept { return base_; }
    // std::invalid_argument "invalid image position" outside the plane.
    std::ptrdiff_t ColumnOffset(int32_t x) const;
    std::ptrdiff_t RowOffset(int32_t y) const;

private:
    KitHandle image_;
    int32_t index_;
    int32_t width_;
    int32_t height_;
    uint32_t dataType_;
    std::byte* base_ = nullptr;
    const ZRCImgVPAEntry* table_ = nullptr;
};

}  // namespace Zrb
