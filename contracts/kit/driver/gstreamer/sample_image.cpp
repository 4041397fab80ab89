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

// A video frame mapped for reading, and so its buffer kept, until the
// last image that shows it has gone.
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

    std::byte* plane(int32_t index) const {
        return static_cast<std::byte*>(GST_VIDEO_FRAME_PLANE_DATA(&frame_, index));
    }
    std::size_t stride(int32_t index) const {
        return static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame_, index));
    }

private:
    GstVideoFrame frame_{};
};

// Whether the frame lies in memory as a planar kit image of its size.
bool laidOutAsImage(const MappedFrame& frame, int32_t planes, std::size_t rowBytes,
                    int32_t height) {
    for (int32_t p = 0; p < planes; ++p) {
        if (frame.stride(p) != rowBytes ||
            frame.plane(p) != frame.plane(0) + static_cast<std::size_t>(p) * rowBytes *
                                                   static_cast<std::size_t>(height)) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<Image> copyOf(const MappedFrame& frame, int32_t width, int32_t height,
                              int32_t planes, uint32_t dataType, std::size_t rowBytes) {
    auto image = Image::create(width, height, planes, dataType, ZRCIMG_LAYOUT_PLANAR, false);
    for (int32_t p = 0; p < planes; ++p) {
        const zrbBase::PlaneAccess& plane = image->plane(p);
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(plane.at(0, y),
                        frame.plane(p) + static_cast<std::size_t>(y) * frame.stride(p), rowBytes);
        }
    }
    return image;
}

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
    const int32_t width = GST_VIDEO_INFO_WIDTH(&info);
    const int32_t height = GST_VIDEO_INFO_HEIGHT(&info);
    const auto rowBytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerSample(dataType));
    // The script may write to its image, while an element that passed the
    // buffer on unchanged (a decoder keeping its reference frames, a tee)
    // may still read it: only a buffer the sample alone holds is shown.
    // (Not gst_buffer_is_writable: the sink keeps its own reference to the
    // sample it hands out.)
    const bool ours = GST_MINI_OBJECT_REFCOUNT_VALUE(buffer) == 1;
    auto frame = std::make_shared<MappedFrame>(&info, buffer);
    if (!ours || !laidOutAsImage(*frame, planes, rowBytes, height)) {
        return copyOf(*frame, width, height, planes, dataType, rowBytes);
    }
    // The image's storage keeps the mapped frame.
    PixelStorage storage(frame, frame->plane(0));
    return Image::adopt(width, height, planes, dataType, ZRCIMG_LAYOUT_PLANAR, std::move(storage));
}

}  // namespace Contracts::Kit::GStreamer
