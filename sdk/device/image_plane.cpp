/*
 * Reads one image plane through the kit's pixel-access table. Width, height, data type, base
 * pointer and table are fetched once, at construction. Address bounds-checks each coordinate and
 * adds the column offset and the row offset to the base.
 */
#include "zrb/image_plane.h"

#include <stdexcept>
#include <utility>

#include "checked_calls.h"
#include "zrb/kit_error.h"

namespace Zrb {

namespace {

void requirePosition(bool inside) {
    if (!inside) {
        throw std::invalid_argument("invalid image position");
    }
}

}  // namespace

ImagePlane::ImagePlane(KitHandle image, int32_t index)
    : image_(std::move(image)),
      index_(index),
      width_(ZRCImgWidth(image_.get())),
      height_(ZRCImgHeight(image_.get())),
      dataType_(ZRCImgPlaneDataType(image_.get(), index)) {
    // Any failed query aborts construction, so a built plane always has positive sizes and a
    // nonzero type.
    if (width_ <= 0 || height_ <= 0 || dataType_ == 0) {
        ThrowLastKitError(kFalseAnswerCode);
    }
    void* base = nullptr;
    // GetImageVPA fills base through the out parameter and returns the offset table, both tied to
    // the image reference held in image_.
    table_ = CheckedCalls::GetImageVPA(image_.get(), index, &base);
    base_ = static_cast<std::byte*>(base);
}

std::ptrdiff_t ImagePlane::ColumnOffset(int32_t x) const {
    requirePosition(x >= 0 && x < width_);
    return table_[x].x;
}

std::ptrdiff_t ImagePlane::RowOffset(int32_t y) const {
    requirePosition(y >= 0 && y < height_);
    return table_[y].y;
}

std::byte* ImagePlane::Address(int32_t x, int32_t y) const {
    // For (2, 1) the result is base_ + table_[2].x + table_[1].y. Either coordinate out of range
    // throws before any pointer arithmetic.
    return base_ + ColumnOffset(x) + RowOffset(y);
}

}  // namespace Zrb
