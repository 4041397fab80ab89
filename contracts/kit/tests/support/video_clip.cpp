/*
 * Renders a test AVI clip with GStreamer: a test source draws a moving-ball pattern for the
 * requested number of frames, each frame is JPEG-encoded, the frames are muxed into AVI, and the
 * result is written to file. The call blocks until end of stream, an error or a 30-second timeout,
 * and throws unless the stream reached its end.
 */
#include "kit_test/video_clip.h"

#include <gst/gst.h>

#include <stdexcept>
#include <string>

#include "glib_holder.h"
#include "gst_holder.h"

namespace Contracts::Kit::Test {

using GLib::GErrorHolder;
using GLib::GObjectRef;
using GStreamer::MiniObjectRef;

void writeVideoClip(const std::filesystem::path& file, int frames, int width, int height) {
    GErrorHolder error;
    // Initialisation failure comes back through error, and is thrown as an exception instead of
    // ending the process.
    if (!gst_init_check(nullptr, nullptr, error.out())) {
        throw std::runtime_error(std::string("cannot initialise GStreamer: ") +
                                 error.get()->message);
    }
    const std::string description =
        "videotestsrc pattern=ball num-buffers=" + std::to_string(frames) +
        " ! video/x-raw,format=I420,framerate=30/1,width=" + std::to_string(width) +
        ",height=" + std::to_string(height) + " ! jpegenc ! avimux ! filesink name=file";
    // With fatal errors set, a pipeline that is only partly built counts as a failure and gives
    // null.
    GstElement* parsed = gst_parse_launch_full(description.c_str(), nullptr,
                                               GST_PARSE_FLAG_FATAL_ERRORS, error.out());
    if (parsed == nullptr) {
        throw std::runtime_error("cannot write " + file.string() + ": " +
                                 (error ? error.get()->message : "no pipeline"));
    }
    // ref_sink turns the floating reference into a real one, which the holder then owns.
    const auto pipeline =
        GObjectRef<GstElement>::adopt(GST_ELEMENT(gst_object_ref_sink(GST_OBJECT(parsed))));
    const auto sink =
        GObjectRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "file"));
    // The path is set as a property after parsing, so it needs no quoting inside the description.
    g_object_set(sink.get(), "location", file.c_str(), nullptr);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const auto bus = GObjectRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    // A timeout returns no message, which is treated as a failure below.
    const MiniObjectRef<GstMessage> end(gst_bus_timed_pop_filtered(
        bus.get(), 30 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    // The pipeline is stopped before the result is checked, so the sink is shut down on both the
    // success path and the throw path.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!end || GST_MESSAGE_TYPE(end.get()) != GST_MESSAGE_EOS) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace Contracts::Kit::Test
