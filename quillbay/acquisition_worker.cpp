/*
 * Runs image acquisition on its own thread. Start spawns the thread and returns once the thread
 * body has begun. The thread starts the stream, waits for images in a loop, wraps each image with
 * its index and the rates from a StatisticsWindow, and hands it to the image callback. Stop sets
 * stopRequested_ and aborts the stream so that a pending wait returns. AbortOnExit aborts the
 * stream again however Acquire ends. An error from any step is rethrown naming that step; unless a
 * stop was requested, it sets failed_ and goes once to the failure callback.
 */
#include "quillbay/acquisition_worker.h"

#include <future>
#include <stdexcept>
#include <string>
#include <utility>

#include "abort_on_exit.h"
#include "quillbay/statistics_window.h"
#include "zrb/driver/stream_image.h"
#include "zrb/genapi/node_map.h"
#include "zrb/node_map_names.h"

namespace Quillbay {

namespace {

// Runs one step of the acquisition thread; what it throws comes back
// naming the step, for the user to see why images stopped.
template <class Step>
auto During(const char* step, Step&& body) -> decltype(body()) {
    // The return type is taken from body, so the same wrapper serves void steps such as Start and
    // steps with a value such as WaitFor's WaitResult.
    try {
        return body();
    } catch (...) {
        // Whatever type was thrown becomes a runtime_error. Its text is "acquisition ended: <step>
        // failed: " followed by CurrentError's message.
        throw std::runtime_error(std::string("acquisition ended: ") + step +
                                 " failed: " + CurrentError().message);
    }
}

uint64_t SizeFilled(Zrb::Image& image) {
    // Only a driver StreamImage carries the buffer node map, so any other Image type is rejected
    // before any node is read.
    auto* buffer = dynamic_cast<Zrb::Driver::StreamImage*>(&image);
    if (buffer == nullptr) {
        throw std::invalid_argument("the image has no buffer node map");
    }
    const int64_t size = buffer->NodeMap(Zrb::NodeMapNames::VinBuffer)
                             ->Node<Zrb::GenApi::IntegerNode>(L"SizeFilled")
                             ->GetValue();
    // The node value is signed. A negative count is refused rather than cast into a huge unsigned
    // byte count that would feed the data rate.
    if (size < 0) {
        throw std::out_of_range("SizeFilled is negative");
    }
    return static_cast<uint64_t>(size);
}

}  // namespace

AcquisitionWorker::AcquisitionWorker(AcquisitionTiming timing) : timing_(std::move(timing)) {}

// Stopping here ends the thread before the members that Run reads are destroyed.
AcquisitionWorker::~AcquisitionWorker() {
    Stop();
}

void AcquisitionWorker::SetStream(std::shared_ptr<Zrb::Driver::ImageStream> stream) {
    stream_ = std::move(stream);
}

void AcquisitionWorker::SetImageCallback(ImageCallback callback) {
    onImage_ = std::move(callback);
}

void AcquisitionWorker::SetFailureCallback(FailureCallback callback) {
    onFailure_ = std::move(callback);
}

Outcome<void> AcquisitionWorker::Start() {
    if (!stream_) {
        return Error{"no stream to acquire from"};
    }
    // A joinable thread with stopRequested_ set was stopped and is ending. It is joined before the
    // assignment below, because assigning over a joinable std::thread calls std::terminate.
    if (thread_.joinable()) {
        if (!stopRequested_) {
            return Error{"acquisition already running"};
        }
        // Stopped from its own thread, which ends by itself.
        thread_.join();
    }
    // Both flags are cleared before the new thread exists, so a stop left over from the previous
    // run cannot end the new loop at once.
    stopRequested_ = false;
    failed_ = false;
    return Attempt([&] {
        // The promise holds Start until the thread body has begun. A throw from creating the
        // thread happens inside the lambda that Attempt receives.
        std::promise<void> started;
        std::future<void> running = started.get_future();
        thread_ = std::thread([this, started = std::move(started)]() mutable {
            started.set_value();
            Run();
        });
        running.wait();
    });
}

void AcquisitionWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    // The flag is set before the abort, so when the aborted wait returns, the loop and Run already
    // see the stop.
    stopRequested_ = true;
    try {
        stream_->TryAbort();
    } catch (...) {
        // The wait still ends at its timeout.
    }
    // When Stop is called on the acquisition thread itself, for example from a callback, joining
    // would deadlock. The thread ends by itself and the next Start joins it.
    if (thread_.get_id() == std::this_thread::get_id()) {
        return;
    }
    thread_.join();
}

void AcquisitionWorker::Run() noexcept {
    try {
        Acquire();
    } catch (...) {
        // A stop makes failing steps such as an aborted wait expected, so they are not reported.
        if (stopRequested_) {
            return;
        }
        failed_ = true;
        if (onFailure_) {
            try {
                onFailure_(CurrentError());
            } catch (...) {
                // The receiver's own failure has nowhere to go.
            }
        }
    }
}

void AcquisitionWorker::Acquire() {
    Zrb::Driver::ImageStream& stream = *stream_;
    StatisticsWindow statistics;
    // It is declared before the stream is started, so the stream is aborted on every exit from
    // Acquire, even when Start itself throws.
    AbortOnExit abortOnExit(stream);
    During("starting the stream", [&] { stream.Start(); });
    // A stop that came before the start above has aborted nothing: seen here.
    for (uint64_t delivered = 0; !stopRequested_; ++delivered) {
        Zrb::WaitResult waited = During(
            "waiting for an image", [&] { return stream.WaitFor(timing_.waitTimeout.count()); });
        if (waited.status != Zrb::WaitStatus::Ok) {
            return;  // aborted by Stop, or timed out: the run ends quietly
        }
        // Without an image callback, images are still awaited, but SizeFilled and the statistics
        // are skipped. delivered still advances on continue, so each index counts every image
        // received.
        if (!onImage_) {
            continue;
        }
        const uint64_t bytes =
            During("reading SizeFilled", [&] { return SizeFilled(*waited.image); });
        const ImageRates rates = statistics.Add(Now(), bytes);
        auto acquired = std::make_shared<const AcquisitionResult>(
            AcquisitionResult{std::move(waited.image), delivered, rates.dataRate, rates.fps});
        During("handing the image on", [&] { onImage_(acquired); });
    }
}

int64_t AcquisitionWorker::Now() const {
    // A clock set in the timing replaces steady_clock. The steady clock's reading is turned into
    // nanoseconds since its epoch.
    if (timing_.clock) {
        return timing_.clock();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace Quillbay
