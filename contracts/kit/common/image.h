// A kit image: 1 to 4 planes of one data type in one storage block, laid
// out planar or interleaved, top-down or bottom-up. Every plane is reached
// through its base address and signed byte increments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ZRCImg.h"
#include "kit_object.h"
#include "zrbBase/plane_access.h"

namespace Contracts::Kit {

bool isSupportedDataType(uint32_t dataType);
// Bytes of one sample; 0 for an unsupported type.
int32_t bytesPerSample(uint32_t dataType);

// Sample storage; a producer may hand in recycled memory.
using PixelStorage = std::shared_ptr<std::byte[]>;

class Image final : public KitObject {
    struct Key {};

public:
    Image(Key, int32_t width, int32_t height, int32_t planes, uint32_t dataType, uint32_t layout,
          PixelStorage storage);

    // Checks every argument; throws the kit error for bad ones.
    static std::unique_ptr<Image> create(int32_t width, int32_t height, int32_t planes,
                                         uint32_t dataType, uint32_t layout, bool zeroed = true);
    // Byte size of the storage such an image needs (arguments checked).
    static std::size_t storageSize(int32_t width, int32_t height, int32_t planes,
                                   uint32_t dataType);
    // Wraps storage of at least storageSize() bytes.
    static std::unique_ptr<Image> adopt(int32_t width, int32_t height, int32_t planes,
                                        uint32_t dataType, uint32_t layout, PixelStorage storage);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t planes() const { return planes_; }
    uint32_t dataType() const { return dataType_; }
    uint32_t layout() const { return layout_; }
    std::size_t byteSize() const { return byteSize_; }

    // Throws "plane index out of range".
    const zrbBase::PlaneAccess& plane(int32_t index) const;
    // The pixel-access table of a plane, built on first use.
    const ZRCImgVPAEntry* accessTable(int32_t index) const;

    // A new image with the same geometry, layout and samples.
    std::unique_ptr<Image> copy() const;
    std::byte* data() const { return storage_.get(); }

    void fill(int32_t planeIndex, double value);
    void writePlane(int32_t planeIndex, const void* source, std::ptrdiff_t xinc,
                    std::ptrdiff_t yinc);
    void readPlane(int32_t planeIndex, void* target, std::ptrdiff_t xinc,
                   std::ptrdiff_t yinc) const;

protected:
    void listInterfaces(InterfaceList& list) override;

private:
    int32_t width_;
    int32_t height_;
    int32_t planes_;
    uint32_t dataType_;
    uint32_t layout_;
    std::size_t byteSize_;
    PixelStorage storage_;
    std::array<zrbBase::PlaneAccess, ZRCIMG_MAX_PLANES> planeAccess_{};
    mutable std::mutex tableMutex_;
    mutable std::array<std::vector<ZRCImgVPAEntry>, ZRCIMG_MAX_PLANES> tables_;
};

// Looks up the image behind any handle that offers one (an image or a
// delivered composite).
inline ObjectRef<Image> lookupImage(ZRBHandle handle) {
    return lookup<Image>(handle, kImageInterface, "image");
}

}  // namespace Contracts::Kit
