#include "pipeline_description.h"

#include <glib.h>

#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

const char* videoFormat(const std::wstring& pixelFormat) {
    if (pixelFormat == L"Mono8") {
        return "GRAY8";
    }
    if (pixelFormat == L"Mono16") {
        return G_BYTE_ORDER == G_LITTLE_ENDIAN ? "GRAY16_LE" : "GRAY16_BE";
    }
    if (pixelFormat == L"RGB8") {
        return "RGBP";
    }
    throw zrbBase::invalid_argument(
        "unsupported pixel format for a pipeline; supported are Mono8, Mono16 and RGB8");
}

std::string pipelineDescription(const std::string& source, const FrameFormat& format, bool sync) {
    std::string caps = std::string("video/x-raw,format=") + videoFormat(format.pixelFormat);
    if (format.width) {
        caps += ",width=" + std::to_string(*format.width);
    }
    if (format.height) {
        caps += ",height=" + std::to_string(*format.height);
    }
    if (format.width || format.height) {
        // Scaled to square pixels, as a camera's.
        caps += ",pixel-aspect-ratio=1/1";
    }
    // The sink holds few samples: the stream keeps its own queue, and a
    // pipeline run as fast as it is pulled must not fill the memory.
    // Converted, then scaled (stretched, without borders) by two elements:
    // the combined one of GStreamer 1.22 garbles some 16-bit scalings.
    return source + " ! videoconvert ! videoscale add-borders=false ! " + caps +
           " ! appsink name=" + kSinkName + " sync=" + (sync ? "true" : "false") +
           " max-buffers=4 enable-last-sample=false";
}

std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

std::string videoFileSource(const std::filesystem::path& file) {
    return "filesrc location=" + quoted(file.string()) + " ! decodebin";
}

std::string webcamSource(const std::string& devicePath) {
    return "v4l2src device=" + quoted(devicePath);
}

}  // namespace Contracts::Kit::GStreamer
