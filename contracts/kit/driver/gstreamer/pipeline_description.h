// The whole pipeline a stream runs, in gst-launch syntax: the source part a
// description names, then the conversion and scaling to the device's pixel
// format and size, then the application sink the stream pulls from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Contracts::Kit::GStreamer {

// What each frame becomes.
struct FrameFormat {
    std::wstring pixelFormat = L"Mono8";  // Mono8, Mono16 or RGB8
    // Without a size in a direction the frames keep the source's, or the
    // one its aspect ratio gives when the other direction is set.
    std::optional<int64_t> width;
    std::optional<int64_t> height;
};

// The name of the application sink in every description.
inline constexpr const char* kSinkName = "zrcdriver_sink";

// sync: deliver at the pipeline's clock (live sources, files at their
// frame rate); otherwise as fast as the sink is pulled. Throws for a pixel
// format other than the three.
std::string pipelineDescription(const std::string& source, const FrameFormat& format, bool sync);

// GStreamer's raw video format of a pixel format: GRAY8, GRAY16 in the
// host's byte order, or RGBP (three planes R, G, B).
const char* videoFormat(const std::wstring& pixelFormat);

// A property value in the syntax's double quotes, quotes and backslashes
// escaped: any path passes as it is.
std::string quoted(const std::string& value);

// The source parts of a video file (decoded by whatever decoder is
// installed) and of a V4L2 capture device.
std::string videoFileSource(const std::filesystem::path& file);
std::string webcamSource(const std::string& devicePath);

}  // namespace Contracts::Kit::GStreamer
