#include "gst_runtime.h"

#include <gst/gst.h>

#include <string>

#include "glib_holder.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

void requireGStreamer() {
    // A failed initialisation throws out of the static's initialiser, so the
    // next caller tries again.
    [[maybe_unused]] static const bool initialised = [] {
        GLib::GErrorHolder error;
        if (!gst_init_check(nullptr, nullptr, error.out())) {
            throw zrbBase::runtime_error(std::string("cannot initialise GStreamer: ") +
                                         (error ? error.get()->message : "unknown reason"));
        }
        return true;
    }();
}

}  // namespace Contracts::Kit::GStreamer
