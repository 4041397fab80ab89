/*
 * Crops an inclusive rectangle of an image and resamples it by nearest neighbour to a new size,
 * giving a planar image with the same plane count and sample type. Source rows and columns are
 * chosen once by nearestIndices and reused for every plane. One-byte samples lying side by side go
 * through ByteRowGather; any other layout is copied one sample at a time with memcpy.
 */
#include "image_map.h"

#include <cstring>
#include <vector>

#include "byte_row_gather.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// Source index of each target index: floor((i + 0.5) * count / newCount),
// exact in integers.
std::vector<std::ptrdiff_t> nearestIndices(int32_t first, int32_t count, int32_t newCount) {
    std::vector<std::ptrdiff_t> indices(static_cast<std::size_t>(newCount));
    for (int32_t i = 0; i < newCount; ++i) {
        // Integer arithmetic keeps the centre mapping exact. Example: count 4 into newCount 2
        // gives 4/4 = 1 and 12/4 = 3, so first + 1 and first + 3.
        const int64_t numerator = (2 * static_cast<int64_t>(i) + 1) * count;
        indices[i] = first + static_cast<std::ptrdiff_t>(numerator / (2 * int64_t{newCount}));
    }
    return indices;
}

}  // namespace

std::unique_ptr<Image> createImageMap(const Image& source, const ZRCImgRect& area, int32_t newWidth,
                                      int32_t newHeight) {
    // right and bottom are inclusive, so a value equal to the width or height already lies
    // outside.
    if (area.left < 0 || area.top < 0 || area.right < area.left || area.bottom < area.top ||
        area.right >= source.width() || area.bottom >= source.height()) {
        throw zrbBase::out_of_range("image map area outside the image");
    }
    if (newWidth < 1 || newHeight < 1) {
        throw zrbBase::out_of_range("image map size must be at least 1 x 1");
    }
    auto target = Image::create(newWidth, newHeight, source.planes(), source.dataType(),
                                ZRCIMG_LAYOUT_PLANAR, false);
    const auto columns = nearestIndices(area.left, area.right - area.left + 1, newWidth);
    const auto rows = nearestIndices(area.top, area.bottom - area.top + 1, newHeight);
    const auto sample = static_cast<std::size_t>(bytesPerSample(source.dataType()));
    // Every plane of an image shares its layout, so one set of column
    // offsets serves them all.
    const std::ptrdiff_t xinc = source.plane(0).xinc;
    std::vector<std::ptrdiff_t> columnOffsets(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columnOffsets[i] = columns[i] * xinc;
    }
    // rowBytes is source.width(), which is the row's byte length only when samples are one byte
    // wide and adjacent.
    if (sample == 1 && xinc == 1) {
        // Side-by-side bytes: the common case of a display at screen size.
        const ByteRowGather gather(columnOffsets, source.width());
        for (int32_t p = 0; p < source.planes(); ++p) {
            const zrbBase::PlaneAccess& from = source.plane(p);
            const zrbBase::PlaneAccess& to = target->plane(p);
            for (int32_t y = 0; y < newHeight; ++y) {
                gather.gather(from.at(0, rows[y]), to.at(0, y));
            }
        }
        return target;
    }
    for (int32_t p = 0; p < source.planes(); ++p) {
        const zrbBase::PlaneAccess& from = source.plane(p);
        const zrbBase::PlaneAccess& to = target->plane(p);
        for (int32_t y = 0; y < newHeight; ++y) {
            const std::byte* sourceRow = from.at(0, rows[y]);
            std::byte* targetRow = to.at(0, y);
            for (int32_t x = 0; x < newWidth; ++x) {
                // The target is planar, so to.xinc steps target samples, and each sample's bytes
                // move as one unit.
                std::memcpy(targetRow + x * to.xinc, sourceRow + columnOffsets[x], sample);
            }
        }
    }
    return target;
}

}  // namespace Contracts::Kit
