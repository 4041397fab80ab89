// A stream's images from a GStreamer pipeline, a live source: each sample
// its sink receives becomes an image in the frame format. At the end of
// the stream a looping source starts again at its first frame; otherwise
// the run ends with "end of stream". An element's failure ends the run with
// GStreamer's message.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "image_source.h"
#include "pipeline.h"
#include "pipeline_description.h"

namespace Contracts::Kit::GStreamer {

struct PipelineSettings {
    // The source part in gst-launch syntax, or a video file.
    std::string source;
    std::optional<std::filesystem::path> videoFile;
    FrameFormat format;
    // Off: frames come as fast as the stream's consumer takes them; on:
    // at the pipeline's clock (a file at its frame rate).
    bool sync = true;
    bool loop = false;
};

class PipelineSource final : public ImageSource {
public:
    // Starts the pipeline; throws naming the cause when it cannot (a video
    // file that is not there, an element that is not installed, ...).
    explicit PipelineSource(const PipelineSettings& settings);

    bool paced() const override { return false; }
    bool waitsForConsumer() const override { return !sync_; }
    std::unique_ptr<Image> next(uint64_t frame) override;
    void interrupt() override { interrupted_ = true; }

private:
    // Builds and starts the pipeline from its description.
    void start();

    std::string name_;  // the file or the source part, for messages
    std::string description_;
    bool sync_;
    bool loop_;
    std::atomic<bool> interrupted_{false};
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace Contracts::Kit::GStreamer
