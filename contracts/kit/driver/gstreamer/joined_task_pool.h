// A task pool for a pipeline's streaming tasks that gives each task a
// thread of its own and ends it: joining a task joins its thread, and
// cleaning the pool up joins those left. GStreamer's default pool hands
// ended threads to GLib's shared pool of idle threads, where they outlive
// the pipeline.
#pragma once

#include <gst/gst.h>

#include "glib_holder.h"

namespace Contracts::Kit::GStreamer {

// A new pool, prepared.
GLib::GObjectRef<GstTaskPool> newJoinedTaskPool();

}  // namespace Contracts::Kit::GStreamer
