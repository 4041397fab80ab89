/*
 * Holds an image as one shared byte block split into up to four planes, and reads, writes and
 * fills those planes. The create and adopt factories check size, plane count, data type and layout
 * before building an Image; the Key argument limits construction to them. The constructor works
 * out each plane's base address and signed x and y byte steps from the layout bits once. Every
 * later access (fill, readPlane, writePlane, the per-plane offset tables) goes through those
 * steps, so interleaved, planar and bottom-up images are all handled by the same loops.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// Keeps a single image well inside what the address space and the callers'
// 32-bit arithmetic can take.
constexpr std::size_t kMaxImageBytes = std::size_t{1} << 31;
// 2^20 = 1048576, the side limit named in storageSize's error text.
constexpr int32_t kMaxSide = 1 << 20;

// Calls f with a zero of the data type's sample type; false for a type the
// kit does not know.
template <class F>
bool visitSampleType(uint32_t dataType, F&& f) {
    // Each case picks the C++ type whose size and representation match the kit's data type code,
    // so callers can write samples with memcpy of sizeof(T).
    switch (dataType) {
        case ZRCIMG_DT_UINT8:
            f(uint8_t{});
            return true;
        case ZRCIMG_DT_UINT16:
            f(uint16_t{});
            return true;
        case ZRCIMG_DT_UINT32:
            f(uint32_t{});
            return true;
        case ZRCIMG_DT_INT8:
            f(int8_t{});
            return true;
        case ZRCIMG_DT_INT16:
            f(int16_t{});
            return true;
        case ZRCIMG_DT_INT32:
            f(int32_t{});
            return true;
        case ZRCIMG_DT_FLOAT32:
            f(float{});
            return true;
        case ZRCIMG_DT_FLOAT64:
            f(double{});
            return true;
        default:
            return false;
    }
}

// Only the interleaved and bottom-up bits may be set; without the interleaved bit, planes are
// separate blocks, and without bottom-up, row 0 comes first.
void checkLayout(uint32_t layout) {
    if ((layout & ~(ZRCIMG_LAYOUT_INTERLEAVED | ZRCIMG_LAYOUT_BOTTOM_UP)) != 0) {
        throw zrbBase::invalid_argument("unknown image layout");
    }
}

// Integer targets round half away from zero, then clamp, and NaN becomes 0; e.g. 2.5 gives 3, and
// for uint8 300.4 gives 255 and -1.6 gives 0. Floating targets are a plain cast.
template <class T>
T convertSample(double value) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(value);
    } else {
        if (std::isnan(value)) {
            return T{0};
        }
        const double rounded = std::round(value);
        const double low = static_cast<double>(std::numeric_limits<T>::min());
        const double high = static_cast<double>(std::numeric_limits<T>::max());
        return static_cast<T>(std::clamp(rounded, low, high));
    }
}

// Steps are signed byte steps and may be negative (bottom-up rows). When both x steps equal the
// sample size, rows are contiguous and each is copied with one memcpy; e.g. a 1024 x 1024 uint8
// plane takes 1024 copies of 1024 bytes instead of one per sample.
void copySamples(const std::byte* from, std::ptrdiff_t fromX, std::ptrdiff_t fromY, std::byte* to,
                 std::ptrdiff_t toX, std::ptrdiff_t toY, int32_t width, int32_t height,
                 int32_t sampleBytes) {
    const auto bytes = static_cast<std::size_t>(sampleBytes);
    for (int32_t y = 0; y < height; ++y) {
        const std::byte* source = from + y * fromY;
        std::byte* target = to + y * toY;
        if (fromX == sampleBytes && toX == sampleBytes) {
            std::memcpy(target, source, bytes * static_cast<std::size_t>(width));
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(target + x * toX, source + x * fromX, bytes);
        }
    }
}

}  // namespace

bool isSupportedDataType(uint32_t dataType) {
    return visitSampleType(dataType, [](auto) {});
}

// Bits are rounded up to whole bytes, e.g. 16 bits gives (16 + 7) / 8 = 2. Unsupported types give
// 0.
int32_t bytesPerSample(uint32_t dataType) {
    return isSupportedDataType(dataType)
               ? static_cast<int32_t>(((dataType & ZRCIMG_DT_BITS_MASK) + 7) / 8)
               : 0;
}

std::size_t Image::storageSize(int32_t width, int32_t height, int32_t planes, uint32_t dataType) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        throw zrbBase::out_of_range("image width and height must be between 1 and 1048576");
    }
    if (planes < 1 || planes > ZRCIMG_MAX_PLANES) {
        throw zrbBase::out_of_range("image plane count must be between 1 and 4");
    }
    if (!isSupportedDataType(dataType)) {
        throw zrbBase::invalid_argument("unsupported image data type");
    }
    // Each factor is already bounded above (side at most 2^20, at most 4 planes), so the product
    // is only limited by the check that follows. E.g. 1024 x 1024 x 1 x 1 byte = 1,048,576 bytes,
    // and 32768 x 32768 uint16 is exactly 2^31 and still allowed.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(planes) *
                              static_cast<std::size_t>(bytesPerSample(dataType));
    if (bytes > kMaxImageBytes) {
        throw zrbBase::out_of_range("image too large");
    }
    return bytes;
}

std::unique_ptr<Image> Image::create(int32_t width, int32_t height, int32_t planes,
                                     uint32_t dataType, uint32_t layout, bool zeroed) {
    const std::size_t bytes = storageSize(width, height, planes, dataType);
    checkLayout(layout);
    // The zeroed form value-initialises the bytes; the other leaves them uninitialised, which
    // copy() uses because it overwrites every byte at once.
    PixelStorage storage = zeroed ? std::make_shared<std::byte[]>(bytes)
                                  : std::make_shared_for_overwrite<std::byte[]>(bytes);
    return std::make_unique<Image>(Key{}, width, height, planes, dataType, layout,
                                   std::move(storage));
}

std::unique_ptr<Image> Image::adopt(int32_t width, int32_t height, int32_t planes,
                                    uint32_t dataType, uint32_t layout, PixelStorage storage) {
    // Called only for its checks; the same dimension rules as create() apply to the adopted
    // storage.
    storageSize(width, height, planes, dataType);
    checkLayout(layout);
    if (!storage) {
        throw zrbBase::argument_null("image storage must not be null");
    }
    return std::make_unique<Image>(Key{}, width, height, planes, dataType, layout,
                                   std::move(storage));
}

Image::Image(Key, int32_t width, int32_t height, int32_t planes, uint32_t dataType, uint32_t layout,
             PixelStorage storage)
    : width_(width),
      height_(height),
      planes_(planes),
      dataType_(dataType),
      layout_(layout),
      byteSize_(storageSize(width, height, planes, dataType)),
      storage_(std::move(storage)) {
    const std::ptrdiff_t sample = bytesPerSample(dataType);
    const bool interleaved = (layout & ZRCIMG_LAYOUT_INTERLEAVED) != 0;
    const bool bottomUp = (layout & ZRCIMG_LAYOUT_BOTTOM_UP) != 0;
    // E.g. interleaved RGB uint8 gives xinc 3 and rowBytes 3 * width; planar gives xinc 1, with
    // each plane a block of rowBytes * height.
    const std::ptrdiff_t xinc = interleaved ? sample * planes : sample;
    const std::ptrdiff_t rowBytes = xinc * width;
    for (int32_t p = 0; p < planes; ++p) {
        // Interleaved planes differ only by their sample's offset within a pixel; planar ones
        // start one whole plane block apart.
        std::byte* planeStart = storage_.get() + (interleaved ? p * sample : p * rowBytes * height);
        zrbBase::PlaneAccess& access = planeAccess_[p];
        access.xinc = xinc;
        // Bottom-up storage keeps the last row first, so row 0 is the block's last row.
        access.base = bottomUp ? planeStart + (height - 1) * rowBytes : planeStart;
        // E.g. planar uint8 4 x 3 bottom-up: rowBytes 4, base at byte 8 of the plane, yinc -4, so
        // row 2 is at byte 0.
        access.yinc = bottomUp ? -rowBytes : rowBytes;
    }
}

const zrbBase::PlaneAccess& Image::plane(int32_t index) const {
    if (index < 0 || index >= planes_) {
        throw zrbBase::out_of_range("plane index out of range");
    }
    return planeAccess_[index];
}

// The table is built on first request under the mutex and never resized afterwards, so the
// returned pointer stays valid for the image's life. It holds max(width, height) entries; x
// offsets past the width and y offsets past the height are 0, e.g. width 4, height 2 gives entries
// 2 and 3 with y = 0.
const ZRCImgVPAEntry* Image::accessTable(int32_t index) const {
    const zrbBase::PlaneAccess& access = plane(index);
    std::lock_guard lock(tableMutex_);
    auto& table = tables_[index];
    if (table.empty()) {
        const int32_t count = std::max(width_, height_);
        table.resize(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            table[i].x = i < width_ ? i * access.xinc : 0;
            table[i].y = i < height_ ? i * access.yinc : 0;
        }
    }
    return table.data();
}

// The twin has the same dimensions, type and layout, so one memcpy of byteSize_ reproduces every
// plane.
std::unique_ptr<Image> Image::copy() const {
    auto twin = create(width_, height_, planes_, dataType_, layout_, false);
    std::memcpy(twin->data(), data(), byteSize_);
    return twin;
}

// Index -1 fills all planes; any other value must name one plane.
void Image::fill(int32_t planeIndex, double value) {
    if (planeIndex < -1 || planeIndex >= planes_) {
        throw zrbBase::out_of_range("plane index out of range");
    }
    const int32_t first = planeIndex < 0 ? 0 : planeIndex;
    const int32_t last = planeIndex < 0 ? planes_ - 1 : planeIndex;
    const bool known = visitSampleType(dataType_, [&](auto zero) {
        using T = decltype(zero);
        const T sample = convertSample<T>(value);
        for (int32_t p = first; p <= last; ++p) {
            const zrbBase::PlaneAccess& access = planeAccess_[p];
            for (int32_t y = 0; y < height_; ++y) {
                for (int32_t x = 0; x < width_; ++x) {
                    std::memcpy(access.at(x, y), &sample, sizeof(T));
                }
            }
        }
    });
    if (!known) {
        throw zrbBase::invalid_argument("unsupported image data type");
    }
}

// The source's x and y steps are the caller's and may differ from this plane's, so the copy can
// convert between layouts. The plane index is checked before the null source.
void Image::writePlane(int32_t planeIndex, const void* source, std::ptrdiff_t xinc,
                       std::ptrdiff_t yinc) {
    const zrbBase::PlaneAccess& access = plane(planeIndex);
    if (source == nullptr) {
        throw zrbBase::argument_null("source must not be null");
    }
    copySamples(static_cast<const std::byte*>(source), xinc, yinc, access.base, access.xinc,
                access.yinc, width_, height_, bytesPerSample(dataType_));
}

// Mirror of writePlane: the target is written with the caller's steps.
void Image::readPlane(int32_t planeIndex, void* target, std::ptrdiff_t xinc,
                      std::ptrdiff_t yinc) const {
    const zrbBase::PlaneAccess& access = plane(planeIndex);
    if (target == nullptr) {
        throw zrbBase::argument_null("target must not be null");
    }
    copySamples(access.base, access.xinc, access.yinc, static_cast<std::byte*>(target), xinc, yinc,
                width_, height_, bytesPerSample(dataType_));
}

// Publishes this object under kImageInterface in the caller's list.
void Image::listInterfaces(InterfaceList& list) {
    list.add(kImageInterface, this);
}

}  // namespace Contracts::Kit
