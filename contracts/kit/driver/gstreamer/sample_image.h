// A sample of the pipeline's sink as a kit image: GRAY8 as one 8-bit plane,
// GRAY16 as one 16-bit plane, RGBP as three 8-bit planes R, G, B. When the
// sample alone holds its buffer and the frame lies in memory as a kit image
// does (rows without padding, planes one after the other) the image keeps
// the buffer and shows its memory; otherwise the samples are copied.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "image.h"

namespace Contracts::Kit::GStreamer {

// Throws for a sample without video caps or in another format.
std::unique_ptr<Image> imageOfSample(GstSample* sample);

}  // namespace Contracts::Kit::GStreamer
