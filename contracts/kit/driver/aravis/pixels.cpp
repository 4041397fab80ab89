#include "pixels.h"

#include <cstdio>

#include "zrbBase/exception.h"

namespace Contracts::Kit::Aravis {

namespace {

struct Layout {
    int32_t planes = 1;
    uint32_t dataType = ZRCIMG_DT_UINT8;
    bool bgr = false;
};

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
            *layout = Layout{1, ZRCIMG_DT_UINT16, false};
            return true;
        case ARV_PIXEL_FORMAT_RGB_8_PACKED:
            *layout = Layout{3, ZRCIMG_DT_UINT8, false};
            return true;
        case ARV_PIXEL_FORMAT_BGR_8_PACKED:
            *layout = Layout{3, ZRCIMG_DT_UINT8, true};
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string pixelFormatCode(ArvPixelFormat format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(format));
    return text;
}

bool isSupportedPixelFormat(ArvPixelFormat format) {
    Layout layout;
    return layoutOf(format, &layout);
}

const char* supportedPixelFormats() {
    return "Mono8, Mono10, Mono12, Mono14, Mono16, RGB8, BGR8, BayerGR8, BayerRG8, BayerGB8, "
           "BayerBG8";
}

std::unique_ptr<Image> imageOfBuffer(ArvBuffer* buffer) {
    const ArvPixelFormat format = arv_buffer_get_image_pixel_format(buffer);
    Layout layout;
    if (!layoutOf(format, &layout)) {
        throw zrbBase::invalid_argument("the camera delivered pixel format " +
                                        pixelFormatCode(format) + ", which is not supported");
    }
    gint width = 0;
    gint height = 0;
    arv_buffer_get_image_region(buffer, nullptr, nullptr, &width, &height);
    gint paddingX = 0;
    arv_buffer_get_image_padding(buffer, &paddingX, nullptr);
    size_t size = 0;
    const auto* data = static_cast<const std::byte*>(arv_buffer_get_image_data(buffer, &size));
    const std::ptrdiff_t pixelBytes =
        static_cast<std::ptrdiff_t>(layout.planes) * (layout.dataType == ZRCIMG_DT_UINT16 ? 2 : 1);
    const std::ptrdiff_t rowBytes = width * pixelBytes + paddingX;
    if (data == nullptr || width <= 0 || height <= 0 ||
        size < static_cast<size_t>(rowBytes * (height - 1) + width * pixelBytes)) {
        throw zrbBase::runtime_error("the camera delivered a buffer shorter than its image");
    }
    auto image =
        Image::create(width, height, layout.planes, layout.dataType, ZRCIMG_LAYOUT_PLANAR, false);
    for (int32_t plane = 0; plane < layout.planes; ++plane) {
        const int32_t sourcePlane = layout.bgr ? 2 - plane : plane;
        image->writePlane(plane, data + sourcePlane, pixelBytes, rowBytes);
    }
    return image;
}

}  // namespace Contracts::Kit::Aravis
