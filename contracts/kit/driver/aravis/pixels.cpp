/*
 * Turns an Aravis buffer's payload into a kit image. layoutOf maps each accepted pixel format to a
 * Layout (plane count, sample type, BGR order, packing and packed sample width); every entry point
 * goes through it, so adding a case there is what makes a format accepted. imageOfPayload checks
 * the geometry against the payload size. It then either unpacks packed samples one by one into a
 * 16-bit plane or hands unpacked rows to the image's writePlane, one plane at a time.
 * imageOfBuffer only reads region, padding, data and format from the buffer and passes them on.
 */
#include "pixels.h"

#include <cstdio>
#include <cstring>

#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

// The packed formats of the pixel format naming convention, which this
// Aravis has no names for: samples packed without gaps, least significant
// bits first.
constexpr auto kMono10p = static_cast<ArvPixelFormat>(0x010A0046u);
constexpr auto kMono12p = static_cast<ArvPixelFormat>(0x010C0047u);

// How samples sit in a row; None means every sample fills whole bytes and is read with a fixed
// byte step.
enum class Packing {
    None,
    LsbFirst,  // Mono10p, Mono12p
    GigE,      // Mono10Packed, Mono12Packed: two samples in three bytes
};

// The defaults describe Mono8 and 8-bit Bayer: one 8-bit plane, no channel swap, no packing.
struct Layout {
    int32_t planes = 1;
    uint32_t dataType = ZRCIMG_DT_UINT8;
    bool bgr = false;
    Packing packing = Packing::None;
    int32_t bits = 8;  // of a packed sample
};

// Returns true and fills layout for accepted formats; on false, layout is left as it was. Mono10
// to Mono16 become 16-bit samples with their values as delivered, not scaled.
bool layoutOf(ArvPixelFormat format, Layout* layout) {
    switch (format) {
        case ARV_PIXEL_FORMAT_MONO_8:
        case ARV_PIXEL_FORMAT_BAYER_GR_8:
        case ARV_PIXEL_FORMAT_BAYER_RG_8:
        case ARV_PIXEL_FORMAT_BAYER_GB_8:
        case ARV_PIXEL_FORMAT_BAYER_BG_8:
            *layout = Layout{};
            return true;
        case ARV_PIXEL_FORMAT_MONO_10:
        case ARV_PIXEL_FORMAT_MONO_12:
        case ARV_PIXEL_FORMAT_MONO_14:
        case ARV_PIXEL_FORMAT_MONO_16:
            *layout = Layout{1, ZRCIMG_DT_UINT16};
            return true;
        case ARV_PIXEL_FORMAT_RGB_8_PACKED:
            *layout = Layout{3, ZRCIMG_DT_UINT8};
            return true;
        case ARV_PIXEL_FORMAT_BGR_8_PACKED:
            *layout = Layout{3, ZRCIMG_DT_UINT8, true};
            return true;
        case kMono10p:
        case kMono12p:
            *layout =
                Layout{1, ZRCIMG_DT_UINT16, false, Packing::LsbFirst, format == kMono10p ? 10 : 12};
            return true;
        case ARV_PIXEL_FORMAT_MONO_10_PACKED:
        case ARV_PIXEL_FORMAT_MONO_12_PACKED:
            *layout = Layout{1, ZRCIMG_DT_UINT16, false, Packing::GigE,
                             format == ARV_PIXEL_FORMAT_MONO_10_PACKED ? 10 : 12};
            return true;
        default:
            return false;
    }
}

// Bytes of one row of the payload, padding not counted.
std::size_t rowBytes(const Layout& layout, int32_t width) {
    // Packed rows round up to whole bytes: Mono10p at width 5 is 5*10 = 50 bits, (50+7)/8 = 7
    // bytes; GigE packing at width 5 is (15+1)/2 = 8 bytes, that is two 3-byte pairs plus 2 bytes
    // for the odd last sample; RGB8 at width 4 is 4*3*1 = 12.
    const auto samples = static_cast<std::size_t>(width);
    switch (layout.packing) {
        case Packing::LsbFirst:
            return (samples * static_cast<std::size_t>(layout.bits) + 7) / 8;
        case Packing::GigE:
            return (samples * 3 + 1) / 2;
        default:
            return samples * static_cast<std::size_t>(layout.planes) *
                   static_cast<std::size_t>(bytesPerSample(layout.dataType));
    }
}

// Loads up to three bytes from the sample's first byte into a little-endian window, then shifts
// out the bit offset. Three bytes suffice because a sample is at most 12 bits and starts at most 7
// bits in. Bytes at or past rowSize are not read and count as zero. Example: Mono12p x = 1 starts
// at bit 12, byte 1, offset 4, giving (row[1] | row[2]<<8 | row[3]<<16) >> 4 & 0xFFF.
uint16_t lsbFirstSample(const std::byte* row, std::size_t rowSize, int32_t x, int32_t bits) {
    const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    uint32_t window = 0;
    for (std::size_t i = 0; i < 3 && bit / 8 + i < rowSize; ++i) {
        window |= static_cast<uint32_t>(row[bit / 8 + i]) << (8 * i);
    }
    return static_cast<uint16_t>((window >> (bit % 8)) & ((1u << bits) - 1));
}

// Two samples share three bytes. Bytes 0 and 2 hold the high 8 bits of the even and odd sample;
// the middle byte holds their low bits, the even sample's in its low nibble and the odd sample's
// from bit 4. For 10 bits, low = 2: even = b0<<2 | mid&3, odd = b2<<2 | (mid>>4)&3.
uint16_t gigeSample(const std::byte* row, int32_t x, int32_t bits) {
    const std::byte* group = row + static_cast<std::size_t>(x / 2) * 3;
    const auto middle = static_cast<uint32_t>(group[1]);
    const int32_t low = bits - 8;  // bits of a sample in the middle byte
    if (x % 2 == 0) {
        return static_cast<uint16_t>(static_cast<uint32_t>(group[0]) << low |
                                     (middle & ((1u << low) - 1)));
    }
    return static_cast<uint16_t>(static_cast<uint32_t>(group[2]) << low |
                                 ((middle >> 4) & ((1u << low) - 1)));
}

// Every sample is copied as two bytes in host byte order to plane 0 at x*xinc; size bounds only
// the LsbFirst reads.
void unpack(const Layout& layout, const std::byte* data, std::size_t stride, int32_t width,
            int32_t height, Image& image) {
    const std::size_t size = rowBytes(layout, width);
    const zrbBase::PlaneAccess& plane = image.plane(0);
    for (int32_t y = 0; y < height; ++y) {
        const std::byte* row = data + static_cast<std::size_t>(y) * stride;
        std::byte* target = plane.at(0, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t sample = layout.packing == Packing::GigE
                                        ? gigeSample(row, x, layout.bits)
                                        : lsbFirstSample(row, size, x, layout.bits);
            std::memcpy(target + static_cast<std::ptrdiff_t>(x) * plane.xinc, &sample, 2);
        }
    }
}

}  // namespace

bool isSupportedPixelFormat(ArvPixelFormat format) {
    Layout layout;
    return layoutOf(format, &layout);
}

// Fixed text, not derived from layoutOf, so a format added there appears in messages only once
// written here too.
const char* supportedPixelFormats() {
    return "Mono8, Mono10, Mono12, Mono14, Mono16, Mono10p, Mono12p, Mono10Packed, "
           "Mono12Packed, RGB8, BGR8, BayerGR8, BayerRG8, BayerGB8, BayerBG8";
}

// Always eight lowercase hex digits with leading zeros, which fits the 16-byte buffer with its
// terminator.
std::string pixelFormatCode(ArvPixelFormat format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(format));
    return text;
}

std::unique_ptr<Image> imageOfPayload(const std::byte* data, std::size_t size,
                                      ArvPixelFormat format, int32_t width, int32_t height,
                                      int32_t paddingX) {
    Layout layout;
    if (!layoutOf(format, &layout)) {
        throw zrbBase::invalid_argument("the camera delivered pixel format " +
                                        pixelFormatCode(format) + ", which is not supported");
    }
    // The format is checked first, so an unsupported format is reported even for an empty buffer.
    if (data == nullptr || width <= 0 || height <= 0 || paddingX < 0) {
        throw zrbBase::runtime_error("the camera delivered a buffer without an image");
    }
    const std::size_t row = rowBytes(layout, width);
    const std::size_t stride = row + static_cast<std::size_t>(paddingX);
    // The last row needs no padding after it. Width 5 Mono10p, padding 1, height 3: row 7, stride
    // 8, so at least 8*2+7 = 23 bytes. height >= 1 is already ensured, so height-1 cannot wrap.
    if (size < stride * static_cast<std::size_t>(height - 1) + row) {
        throw zrbBase::runtime_error("the camera delivered a buffer shorter than its image");
    }
    auto image =
        Image::create(width, height, layout.planes, layout.dataType, ZRCIMG_LAYOUT_PLANAR, false);
    if (layout.packing != Packing::None) {
        unpack(layout, data, stride, width, height, *image);
        return image;
    }
    // Source step between pixels of one plane: 3 for RGB8 and BGR8, 2 for 16-bit mono, 1 for
    // 8-bit. Each plane starts at its byte offset in the pixel; for BGR8 plane 0 (R) starts at
    // byte 2.
    const auto pixelBytes = static_cast<std::ptrdiff_t>(row / static_cast<std::size_t>(width));
    for (int32_t plane = 0; plane < layout.planes; ++plane) {
        const int32_t sourcePlane = layout.bgr ? 2 - plane : plane;
        image->writePlane(plane, data + sourcePlane, pixelBytes,
                          static_cast<std::ptrdiff_t>(stride));
    }
    return image;
}

std::unique_ptr<Image> imageOfBuffer(ArvBuffer* buffer) {
    gint width = 0;
    gint height = 0;
    // Only the padding after each row is asked for, since only that enters the stride.
    arv_buffer_get_image_region(buffer, nullptr, nullptr, &width, &height);
    gint paddingX = 0;
    arv_buffer_get_image_padding(buffer, &paddingX, nullptr);
    size_t size = 0;
    const auto* data = static_cast<const std::byte*>(arv_buffer_get_image_data(buffer, &size));
    return imageOfPayload(data, size, arv_buffer_get_image_pixel_format(buffer), width, height,
                          paddingX);
}

}  // namespace Contracts::Kit::Aravis
