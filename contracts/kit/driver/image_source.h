// Where a stream's images come from while acquisition runs. The stream
// opens a source at each start of its producer thread, asks it for one
// image at a time on that thread and drops it at the stop; the queue, the
// waits, stop and abort are the stream's.
//
// A paced source makes an image whenever asked, and the stream paces it at
// the device's "AcquisitionFrameRate" (the mock camera). A live source
// delivers at its own pace: next() blocks until an image is there (a camera,
// a pipeline). When the consumer falls behind, the stream drops the oldest
// undelivered image, unless the source waits for the consumer (a pipeline
// run as fast as it is taken).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image.h"

namespace Contracts::Kit {

class ImageSource {
public:
    virtual ~ImageSource() = default;

    virtual bool paced() const = 0;
    // A live source whose next image may wait until the consumer has room.
    virtual bool waitsForConsumer() const { return false; }

    // The image of frame `frame` (counting from 0 in each run). Null when
    // interrupt() ended the wait of a live source. Throws when the source
    // failed: the stream ends the run, and waits fail with that text.
    virtual std::unique_ptr<Image> next(uint64_t frame) = 0;

    // From another thread: makes a pending or later next() return null soon.
    virtual void interrupt() {}
};

// What a source reports to its stream while it runs, on the thread that
// calls it: an image file it skipped, a frame it lost.
struct SourceReports {
    std::function<void(const std::string&)> skipped;
    std::function<void(const std::string&)> lost;
};

// Opens a stream's source at a start: with the number of buffers the
// stream holds and the reports' receivers. Throws when the source cannot
// start (the start fails with that text).
using SourceOpener =
    std::function<std::unique_ptr<ImageSource>(std::size_t bufferCount, const SourceReports&)>;

}  // namespace Contracts::Kit
