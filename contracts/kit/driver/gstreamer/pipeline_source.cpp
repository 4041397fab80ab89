#include "pipeline_source.h"

#include <chrono>

#include "gst_runtime.h"
#include "sample_image.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit::GStreamer {

namespace {

// How long a pull waits before the interrupt and the bus are looked at
// again: the longest a stop waits for the source.
constexpr std::chrono::milliseconds kPoll{20};

std::string sourceOf(const PipelineSettings& settings) {
    if (!settings.videoFile) {
        return settings.source;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(*settings.videoFile, error)) {
        throw zrbBase::runtime_error("the video file " + settings.videoFile->string() +
                                     " does not exist");
    }
    return videoFileSource(*settings.videoFile);
}

}  // namespace

PipelineSource::PipelineSource(const PipelineSettings& settings)
    : name_(settings.videoFile ? settings.videoFile->string() : settings.source),
      sync_(settings.sync),
      loop_(settings.loop) {
    requireGStreamer();
    description_ = pipelineDescription(sourceOf(settings), settings.format, sync_);
    start();
}

void PipelineSource::start() {
    try {
        pipeline_ = std::make_unique<Pipeline>(description_);
    } catch (const std::exception& e) {
        throw zrbBase::runtime_error(std::string(e.what()) + " (" + name_ + ")");
    }
}

std::unique_ptr<Image> PipelineSource::next(uint64_t) {
    while (!interrupted_) {
        if (auto sample = pipeline_->pull(kPoll)) {
            return imageOfSample(sample.get());
        }
        if (!pipeline_->ended()) {
            continue;
        }
        if (!loop_) {
            throw zrbBase::runtime_error("end of stream of " + name_);
        }
        // A pipeline built anew starts every source at its beginning (a
        // file, a network stream, a test source with a number of buffers).
        pipeline_.reset();
        start();
    }
    return nullptr;
}

}  // namespace Contracts::Kit::GStreamer
