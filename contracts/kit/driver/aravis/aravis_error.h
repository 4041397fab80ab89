// Aravis's errors as the kit's: the feature they concern named, read-only
// and out-of-range writes in the words of the in-memory node maps.
#pragma once

#include <string>

#include "glib_holder.h"

namespace Contracts::Kit::Aravis {

// Throws the kit error for a failed call about a feature.
[[noreturn]] void throwFeatureError(const GError* error, const std::string& feature);

// Throws when the call left an error.
inline void checkFeature(const GLib::GErrorHolder& error, const std::string& feature) {
    if (error) {
        throwFeatureError(error.get(), feature);
    }
}

// Throws "<what>: <Aravis's message>" as a runtime error when the call
// left an error.
void check(const GLib::GErrorHolder& error, const std::string& what);

}  // namespace Contracts::Kit::Aravis
