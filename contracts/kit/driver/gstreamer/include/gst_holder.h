// Owning holders of GStreamer's reference-counted mini objects (samples,
// buffers, messages); its elements and other GObjects are held by
// GLib::GObjectRef.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace Contracts::Kit::GStreamer {

struct MiniObjectUnref {
    void operator()(void* object) const { gst_mini_object_unref(GST_MINI_OBJECT_CAST(object)); }
};

// Takes over one reference the caller owns (a "transfer full" result).
template <class T>
using MiniObjectRef = std::unique_ptr<T, MiniObjectUnref>;

}  // namespace Contracts::Kit::GStreamer
