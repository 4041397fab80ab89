#include "sample_image.h"

#include <gst/video/video.h>

#include <cstring>
#include <string>

#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

namespace {

// 16-bit samples in the host's byte order, as the kit's images hold them.
constexpr GstVideoFormat kHostGray16 =
    G_BYTE_ORDER == G_LITTLE_ENDIAN ? GST_VIDEO_FORMAT_GRAY16_LE : GST_VIDEO_FORMAT_GRAY16_BE;

uint32_t dataTypeOf(GstVideoFormat format) {
    if (format == GST_VIDEO_FORMAT_GRAY8 || format == GST_VIDEO_FORMAT_RGBP) {
        return ZRCIMG_DT_UINT8;
    }
    if (format == kHostGray16) {
        return ZRCIMG_DT_UINT16;
    }
    throw zrbBase::runtime_error(std::string("unexpected video format ") +
                                 gst_video_format_to_string(format) + " from the pipeline");
}

// A mapped video frame, unmapped when it goes out of scope.
class MappedFrame {
public:
    MappedFrame(GstVideoInfo* info, GstBuffer* buffer) {
        if (!gst_video_frame_map(&frame_, info, buffer, GST_MAP_READ)) {
            throw zrbBase::runtime_error("cannot read a frame of the pipeline");
        }
    }
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;
    ~MappedFrame() { gst_video_frame_unmap(&frame_); }
    const GstVideoFrame& get() const { return frame_; }

private:
    GstVideoFrame frame_{};
};

}  // namespace

std::unique_ptr<Image> imageOfSample(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) {
        throw zrbBase::runtime_error("the pipeline delivered a sample that is no video frame");
    }
    const uint32_t dataType = dataTypeOf(GST_VIDEO_INFO_FORMAT(&info));
    const auto planes = static_cast<int32_t>(GST_VIDEO_INFO_N_PLANES(&info));
    const MappedFrame mapped(&info, buffer);
    const GstVideoFrame& frame = mapped.get();
    auto image = Image::create(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), planes,
                               dataType, ZRCIMG_LAYOUT_PLANAR, false);
    const auto rowBytes = static_cast<std::size_t>(image->width()) *
                          static_cast<std::size_t>(bytesPerSample(dataType));
    for (int32_t p = 0; p < planes; ++p) {
        const auto* from = static_cast<const std::byte*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
        const auto stride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p));
        const zrbBase::PlaneAccess& plane = image->plane(p);
        if (stride == rowBytes && plane.yinc == static_cast<std::ptrdiff_t>(rowBytes)) {
            std::memcpy(plane.at(0, 0), from, rowBytes * static_cast<std::size_t>(image->height()));
            continue;
        }
        for (int32_t y = 0; y < image->height(); ++y) {
            std::memcpy(plane.at(0, y), from + static_cast<std::size_t>(y) * stride, rowBytes);
        }
    }
    return image;
}

}  // namespace Contracts::Kit::GStreamer
