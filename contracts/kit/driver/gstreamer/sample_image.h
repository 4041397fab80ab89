// A sample of the pipeline's sink as a kit image: GRAY8 as one 8-bit plane,
// GRAY16 as one 16-bit plane, RGBP as three 8-bit planes R, G, B. The
// samples are copied, so that GStreamer's buffer goes back to its pool at
// once (a capture device has only a few) and the image is the receiver's
// alone.
#pragma once

#include <gst/gst.h>

#include <memory>

#include "image.h"

namespace Contracts::Kit::GStreamer {

// Throws for a sample without video caps or in another format.
std::unique_ptr<Image> imageOfSample(GstSample* sample);

}  // namespace Contracts::Kit::GStreamer
