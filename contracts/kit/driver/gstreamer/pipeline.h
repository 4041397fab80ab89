// A running GStreamer pipeline that ends in the application sink of
// pipelineDescription(). The pipeline owns its streaming threads; the
// owner pulls samples from the sink with a timeout and, at each pull,
// looks at the bus for an element's failure. Destroying it stops the
// pipeline and ends its threads.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <string>

#include "glib_holder.h"
#include "gst_holder.h"

namespace Contracts::Kit::GStreamer {

class Pipeline {
public:
    // Builds and starts the pipeline of a description and waits a while for
    // it to run. Throws naming the cause: an element that is not installed,
    // a description that does not parse, an element that fails to start.
    explicit Pipeline(const std::string& description);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The next sample, or null when none came within the timeout (or the
    // stream has ended). Throws GStreamer's message when an element failed.
    MiniObjectRef<GstSample> pull(std::chrono::nanoseconds timeout);

    // Whether the sink has received the end of the stream. Throws the
    // failure of an element that ended it.
    bool ended();

private:
    void start();
    // Stops the pipeline and ends its threads.
    void stop();
    // Handles what the bus holds: throws for an error, drops the rest.
    void checkBus();

    GLib::GObjectRef<GstTaskPool> tasks_;  // the streaming threads
    GLib::GObjectRef<GstElement> pipeline_;
    GLib::GObjectRef<GstElement> sink_;
    GLib::GObjectRef<GstBus> bus_;
};

}  // namespace Contracts::Kit::GStreamer
