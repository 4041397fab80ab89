// A camera's image stream as a live source of the kit's stream: opened at
// each start with as many Aravis buffers as the stream holds, started with
// the camera's "AcquisitionStart" and stopped with "AcquisitionStop". Each
// complete buffer becomes an image (and goes straight back to Aravis); an
// incomplete one is reported lost. A camera that has gone away ends the run
// with an error: Aravis tells, or the camera, quiet for a while, does not
// answer a read.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "camera.h"
#include "image_source.h"

namespace Contracts::Kit::Aravis {

class StreamSource final : public ImageSource {
public:
    // Throws when the camera's pixel format is not supported or the camera
    // does not start.
    StreamSource(std::shared_ptr<Camera> camera, std::size_t bufferCount, SourceReports reports);
    ~StreamSource() override;

    bool paced() const override { return false; }
    std::unique_ptr<Image> next(uint64_t frame) override;
    void interrupt() override { interrupted_ = true; }

private:
    void open(ArvDevice* device, std::size_t bufferCount);  // camera lock held

    std::shared_ptr<Camera> camera_;
    SourceReports reports_;
    GLib::GObjectRef<ArvStream> stream_;
    std::atomic<bool> interrupted_{false};
    // When the camera last showed it is there: a buffer, or an answer.
    std::chrono::steady_clock::time_point lastSign_;
};

}  // namespace Contracts::Kit::Aravis
