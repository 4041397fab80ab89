/*
 * Drives a loaded vision script. LoadScript opens its device and stream and hands the stream to
 * worker_, which acquires on its own thread and sends each image through ProcessAcquired; Snap
 * takes a single image on the caller's thread instead. The action flags and acquisitionActive_
 * change only in LoadScript and SetAcquiring, and each change is reported through onState_.
 * Result, error and failure callbacks sit in shared pointers behind callbacksMutex_, so the worker
 * thread can read them while they are being replaced. Snap and StartAcquisition refuse until a
 * LoadScript has succeeded.
 */
#include "quillbay/script_engine.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "abort_on_exit.h"

namespace Quillbay {

namespace {

namespace fs = std::filesystem;

// Makes a folder the process's current one; unless kept, the previous one
// is current again when this goes.
class WorkingFolder {
public:
    // The current folder is saved before switching; if reading it fails, previous_ stays empty and
    // the destructor restores nothing. error is reused, so only the switch's own failure throws,
    // and in that case nothing has changed.
    explicit WorkingFolder(const fs::path& folder) {
        std::error_code error;
        previous_ = fs::current_path(error);  // none to go back to when it fails
        fs::current_path(folder, error);
        if (error) {
            throw fs::filesystem_error("current_path(const path&)", folder, error);
        }
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() {
        if (!previous_.empty()) {
            std::error_code error;
            fs::current_path(previous_, error);
        }
    }

    // With previous_ emptied the destructor skips the restore, so the folder stays current after
    // this object goes.
    void Keep() { previous_.clear(); }

private:
    fs::path previous_;
};

// Ok hands back the image. Any status other than Ok or Timeout, such as an abort from another
// thread, becomes the fixed aborted message.
std::shared_ptr<Zrb::Image> WaitForSingleImage(Zrb::Driver::ImageStream& stream,
                                               std::chrono::duration<double> timeout) {
    Zrb::WaitResult waited = stream.WaitFor(timeout.count());
    switch (waited.status) {
        case Zrb::WaitStatus::Ok:
            return std::move(waited.image);
        case Zrb::WaitStatus::Timeout:
            throw std::runtime_error(WaitTimeoutMessage(timeout));
        default:
            throw std::runtime_error("wait for image aborted");
    }
}

}  // namespace

// A timeout of 0.05 s gives the text "timeout during wait after 0.05 seconds".
std::string WaitTimeoutMessage(std::chrono::duration<double> timeout) {
    std::ostringstream text;
    text << "timeout during wait after " << timeout.count() << " seconds";
    return text.str();
}

// worker_ is built from options_.timing, so options_ must be initialized first, which the order of
// the member declarations decides. A failure of the worker's run goes to the error callback and
// then to the failure callback, with the same error.
ScriptEngine::ScriptEngine(StateCallback onState, EngineOptions options)
    : onState_(std::move(onState)), options_(std::move(options)), worker_(options_.timing) {
    worker_.SetImageCallback([this](const std::shared_ptr<const AcquisitionResult>& acquired) {
        ProcessAcquired(acquired);
    });
    worker_.SetFailureCallback([this](const Error& error) {
        Tell(onError_, error);
        Tell(onFailure_, error);
    });
}

// The worker's callbacks capture this, so the worker is stopped before any member goes.
ScriptEngine::~ScriptEngine() {
    worker_.Stop();
}

// Nothing of the engine changes until every step has succeeded. An early return destroys the
// WorkingFolder, which restores the previous current folder, and discards the new script, so a
// failed load leaves the previous script, device and stream in place.
Outcome<void> ScriptEngine::LoadScript(const fs::path& path) {
    if (acquisitionActive_) {
        return Error{"acquisition is running"};
    }
    // fs::absolute can throw; the failed outcome from Attempt is returned as the error.
    const auto absolute = Attempt([&] { return fs::absolute(path); });
    if (!absolute) {
        return absolute.error();
    }
    // Relative paths inside the script and its files name workspace files.
    auto folder =
        Attempt([&] { return std::make_unique<WorkingFolder>(absolute.value().parent_path()); });
    if (!folder) {
        return folder.error();
    }
    auto script = std::make_unique<VisionScript>(options_.scriptCalls);
    if (auto loaded = script->Load(absolute.value()); !loaded) {
        return loaded;
    }
    auto device = script->OpenDevice();
    if (!device) {
        return device.error();
    }
    auto stream = script->OpenStream(device.value());
    if (!stream) {
        return stream.error();
    }
    // Committed only now. Keep leaves the script's folder current for later processing, and the
    // device and stream of any previous load are replaced.
    folder.value()->Keep();
    script->KeepWorkspace();
    worker_.SetStream(std::move(stream).value());
    device_ = std::move(device).value();
    script_ = std::move(script);
    scriptPath_ = absolute.value();
    // stop is left as it is; only SetAcquiring turns it on.
    actions_.singleImage = true;
    actions_.start = true;
    actions_.reload = true;
    actions_.openWorkspace = true;
    NotifyState();
    return {};
}

Outcome<void> ScriptEngine::Snap() {
    if (acquisitionActive_) {
        return Error{"acquisition is running"};
    }
    if (!script_) {
        return Error{"no script loaded"};
    }
    // The stream is present because script_ is set only by a LoadScript that also handed the
    // stream to the worker.
    Zrb::Driver::ImageStream& stream = *worker_.Stream();
    const AbortOnExit abortOnExit(stream);
    auto image = Attempt([&] {
        stream.Start();
        return WaitForSingleImage(stream, options_.timing.waitTimeout);
    });
    if (!image) {
        return image.error();
    }
    // A single image carries only the image; the other fields of AcquisitionResult are left at
    // their defaults.
    auto acquired =
        std::make_shared<const AcquisitionResult>(AcquisitionResult{std::move(image).value()});
    auto processed = script_->Process(acquired->image);
    if (!processed) {
        return processed.error();
    }
    return Publish(acquired, std::move(processed).value());
}

Outcome<void> ScriptEngine::StartAcquisition() {
    if (acquisitionActive_) {
        return Error{"acquisition is running"};
    }
    if (!script_) {
        return Error{"no script loaded"};
    }
    // A failed start returns before the flags change, so no state is reported.
    if (auto started = worker_.Start(); !started) {
        return started;
    }
    SetAcquiring(true);
    return {};
}

// The worker is stopped even when no run is active, so a run that ended on its own still has its
// worker stopped. Only an active run changes the flags and reports a state, which makes a second
// call silent.
void ScriptEngine::StopAcquisition() {
    worker_.Stop();
    if (!acquisitionActive_) {
        return;
    }
    SetAcquiring(false);
}

// Returns true only when a run is active and the worker reports it failed; it then ends the run
// exactly as StopAcquisition does. A worker failure leaves the flags as they were, so this call is
// what brings them back.
bool ScriptEngine::EndFailedAcquisition() {
    if (!acquisitionActive_ || !worker_.Failed()) {
        return false;
    }
    StopAcquisition();
    return true;
}

// openWorkspace is not touched here; every other action is set to the opposite of stop.
void ScriptEngine::SetAcquiring(bool acquiring) {
    actions_.singleImage = !acquiring;
    actions_.start = !acquiring;
    actions_.stop = acquiring;
    actions_.reload = !acquiring;
    actions_.createScript = !acquiring;
    actions_.openScript = !acquiring;
    acquisitionActive_ = acquiring;
    NotifyState();
}

// An empty callback is stored as null, so readers test the pointer instead of calling an empty
// function. The shared copy is built outside the lock.
template <class Callback>
void ScriptEngine::Store(std::shared_ptr<const Callback>& slot, Callback callback) {
    auto shared = callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
    std::lock_guard lock(callbacksMutex_);
    slot = std::move(shared);
}

// The copy is taken under the lock and called outside it. A callback running on the worker thread
// therefore keeps its function alive if it is replaced meanwhile, and can set callbacks itself
// without deadlocking on the mutex.
template <class Callback>
std::shared_ptr<const Callback> ScriptEngine::Load(const std::shared_ptr<const Callback>& slot) {
    std::lock_guard lock(callbacksMutex_);
    return slot;
}

void ScriptEngine::SetResultCallback(ResultCallback callback) {
    Store(onResult_, std::move(callback));
}

void ScriptEngine::SetErrorCallback(ErrorCallback callback) {
    Store(onError_, std::move(callback));
}

void ScriptEngine::SetFailureCallback(ErrorCallback callback) {
    Store(onFailure_, std::move(callback));
}

// Runs on the worker thread for each image. A failure of processing or of publishing goes only to
// the error callback, and acquisition goes on.
void ScriptEngine::ProcessAcquired(const std::shared_ptr<const AcquisitionResult>& acquired) {
    auto processed = script_->Process(acquired->image);
    const Outcome<void> published = processed ? Publish(acquired, std::move(processed).value())
                                              : Outcome<void>(processed.error());
    if (!published) {
        Tell(onError_, published.error());
    }
}

// Without a result callback the processed output is dropped and the call succeeds. The call time
// is rounded to whole microseconds, so 1.2346 ms becomes 1235 µs. An exception from the result
// callback comes back as the error.
Outcome<void> ScriptEngine::Publish(const std::shared_ptr<const AcquisitionResult>& acquired,
                                    ProcessOutput output) {
    const auto onResult = Load(onResult_);
    if (!onResult) {
        return {};
    }
    return Attempt([&] {
        const auto processingTime = std::chrono::round<std::chrono::microseconds>(output.callTime);
        (*onResult)(std::make_shared<const ProcessingResult>(
            ProcessingResult{acquired, std::move(output.image), std::move(output.items),
                             static_cast<uint64_t>(processingTime.count())}));
    });
}

void ScriptEngine::Tell(const std::shared_ptr<const ErrorCallback>& slot,
                        const Error& error) noexcept {
    const auto callback = Load(slot);
    if (!callback) {
        return;
    }
    try {
        (*callback)(error);
    } catch (...) {
        // The receiver of errors failing itself has nowhere to report to.
    }
}

// onState_ is fixed at construction and read without the lock. An exception from it is turned into
// an Error inside the handler, where CurrentError can rethrow it, and goes to the error callback.
void ScriptEngine::NotifyState() {
    if (!onState_) {
        return;
    }
    try {
        onState_(*this);
    } catch (...) {
        Tell(onError_, CurrentError());
    }
}

}  // namespace Quillbay
