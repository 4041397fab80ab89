// The process's GStreamer: initialised on first need, once, from whichever
// thread needs it first. It is never torn down: its type system, registry
// and plug-ins live as long as the process.
#pragma once

namespace Contracts::Kit::GStreamer {

// Throws with GStreamer's reason when it cannot be initialised.
void requireGStreamer();

}  // namespace Contracts::Kit::GStreamer
