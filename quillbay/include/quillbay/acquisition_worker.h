// Continuous acquisition on a thread of its own: the thread starts the
// stream, waits for one image after the other, keeps the statistics window
// and hands each image on. Stop aborts the stream, which ends a pending
// wait, and joins the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "quillbay/acquisition_result.h"
#include "quillbay/outcome.h"
#include "zrb/driver/image_stream.h"

namespace Quillbay {

struct AcquisitionTiming {
    // How long one wait for an image may take.
    std::chrono::duration<double> waitTimeout = std::chrono::seconds(10);
    // Monotonic nanoseconds for the statistics; the steady clock when empty.
    std::function<int64_t()> clock;
};

class AcquisitionWorker {
public:
    // On the acquisition thread, for every delivered image.
    using ImageCallback = std::function<void(const std::shared_ptr<const AcquisitionResult>&)>;
    // On the acquisition thread, when a failure ends the run (the stream
    // would not start, a wait or reading the image's size failed).
    using FailureCallback = std::function<void(const Error&)>;

    explicit AcquisitionWorker(AcquisitionTiming timing = {});
    // Stops a running acquisition.
    ~AcquisitionWorker();
    AcquisitionWorker(const AcquisitionWorker&) = delete;
    AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

    // These three only while no thread runs.
    void SetStream(std::shared_ptr<Zrb::Driver::ImageStream> stream);
    void SetImageCallback(ImageCallback callback);
    void SetFailureCallback(FailureCallback callback);

    const std::shared_ptr<Zrb::Driver::ImageStream>& Stream() const noexcept { return stream_; }
    const AcquisitionTiming& Timing() const noexcept { return timing_; }

    // Starts the thread and returns once it runs (before it starts the
    // stream). Fails without a stream and while a run has not been stopped.
    Outcome<void> Start();
    // Aborts the stream and joins the thread; nothing without a thread.
    // Called on the acquisition thread itself (from a callback), it aborts
    // and leaves the join to the next Start, Stop or the destructor.
    void Stop();

    // A thread exists: started and not yet stopped, though it may have
    // ended by itself after a timeout or a failure.
    bool HasThread() const noexcept { return thread_.joinable(); }
    // The current run ended by a failure (before the failure callback ran);
    // cleared by the next Start.
    bool Failed() const noexcept { return failed_.load(); }

private:
    void Run() noexcept;
    void Acquire();
    int64_t Now() const;

    AcquisitionTiming timing_;
    std::shared_ptr<Zrb::Driver::ImageStream> stream_;
    ImageCallback onImage_;
    FailureCallback onFailure_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

}  // namespace Quillbay
