#include "pipeline.h"

#include <gst/app/gstappsink.h>

#include "joined_task_pool.h"
#include "pipeline_description.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

namespace {

// How long a start waits for the pipeline to run, so that what fails while
// it starts fails the start. A source slower than that (a network camera
// far away) starts all the same; its failures show at the next wait.
constexpr GstClockTime kStartWait = 10 * GST_SECOND;

std::string errorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    GLib::GErrorHolder held;
    *held.out() = error;
    g_free(debug);
    const char* source = GST_MESSAGE_SRC_NAME(message);
    return std::string(source != nullptr ? source : "pipeline") + ": " +
           (error != nullptr ? error->message : "unknown error");
}

// Each task an element creates runs on a thread of the pipeline's own pool
// (the element tells while it creates the task, on its own thread).
GstBusSyncReply giveTasksThreads(GstBus*, GstMessage* message, gpointer pool) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STREAM_STATUS) {
        GstStreamStatusType type = GST_STREAM_STATUS_TYPE_CREATE;
        GstElement* owner = nullptr;
        gst_message_parse_stream_status(message, &type, &owner);
        const GValue* task = gst_message_get_stream_status_object(message);
        if (type == GST_STREAM_STATUS_TYPE_CREATE && task != nullptr &&
            G_VALUE_HOLDS(task, GST_TYPE_TASK)) {
            gst_task_set_pool(GST_TASK(g_value_get_object(task)), GST_TASK_POOL(pool));
        }
    }
    return GST_BUS_PASS;
}

}  // namespace

Pipeline::Pipeline(const std::string& description) : tasks_(newJoinedTaskPool()) {
    GLib::GErrorHolder error;
    GstElement* parsed = gst_parse_launch_full(description.c_str(), nullptr,
                                               GST_PARSE_FLAG_FATAL_ERRORS, error.out());
    if (parsed != nullptr) {
        pipeline_ = GLib::GObjectRef<GstElement>::adopt(
            GST_ELEMENT(gst_object_ref_sink(GST_OBJECT(parsed))));
    }
    if (!pipeline_ || error) {
        throw zrbBase::runtime_error("cannot build the pipeline: " +
                                     std::string(error ? error.get()->message : "unknown reason"));
    }
    if (GST_IS_BIN(pipeline_.get())) {
        sink_ = GLib::GObjectRef<GstElement>::adopt(
            gst_bin_get_by_name(GST_BIN(pipeline_.get()), kSinkName));
    }
    if (!sink_ || !GST_IS_APP_SINK(sink_.get())) {
        throw zrbBase::runtime_error("the pipeline has no application sink");
    }
    bus_ = GLib::GObjectRef<GstBus>::adopt(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus_.get(), &giveTasksThreads, tasks_.get(), nullptr);
    try {
        start();
    } catch (...) {
        stop();
        throw;
    }
}

Pipeline::~Pipeline() {
    stop();
}

void Pipeline::stop() {
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
    gst_task_pool_cleanup(tasks_.get());
}

void Pipeline::start() {
    GstStateChangeReturn change = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    if (change == GST_STATE_CHANGE_ASYNC) {
        change = gst_element_get_state(pipeline_.get(), nullptr, nullptr, kStartWait);
    }
    checkBus();
    if (change == GST_STATE_CHANGE_FAILURE) {
        throw zrbBase::runtime_error("the pipeline does not start");
    }
}

MiniObjectRef<GstSample> Pipeline::pull(std::chrono::nanoseconds timeout) {
    checkBus();
    return MiniObjectRef<GstSample>(gst_app_sink_try_pull_sample(
        GST_APP_SINK(sink_.get()), static_cast<GstClockTime>(timeout.count())));
}

bool Pipeline::ended() {
    if (gst_app_sink_is_eos(GST_APP_SINK(sink_.get())) == FALSE) {
        return false;
    }
    // A source whose data flow failed posts the error, then ends the stream.
    checkBus();
    return true;
}

void Pipeline::checkBus() {
    // Every message is taken off the bus, so that none piles up in a long run.
    while (MiniObjectRef<GstMessage> message{gst_bus_pop(bus_.get())}) {
        switch (GST_MESSAGE_TYPE(message.get())) {
            case GST_MESSAGE_ERROR:
                throw zrbBase::runtime_error(errorText(message.get()));
            case GST_MESSAGE_LATENCY:
                // A live source's latency changed: the sink's clock sync
                // follows it.
                gst_bin_recalculate_latency(GST_BIN(pipeline_.get()));
                break;
            default:
                break;
        }
    }
}

}  // namespace Contracts::Kit::GStreamer
