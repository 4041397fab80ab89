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

    void Keep() { previous_.clear(); }

private:
    fs::path previous_;
};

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

std::string WaitTimeoutMessage(std::chrono::duration<double> timeout) {
    std::ostringstream text;
    text << "timeout during wait after " << timeout.count() << " seconds";
    return text.str();
}

ScriptEngine::ScriptEngine(StateCallback onState, EngineOptions options)
    : onState_(std::move(onState)), options_(std::move(options)), worker_(options_.timing) {
    worker_.SetImageCallback([this](const std::shared_ptr<const AcquisitionResult>& acquired) {
        ProcessAcquired(acquired);
    });
    worker_.SetFailureCallback([this](const Error& error) { ReportError(error); });
}

ScriptEngine::~ScriptEngine() {
    worker_.Stop();
}

Outcome<void> ScriptEngine::LoadScript(const fs::path& path) {
    if (acquisitionActive_) {
        return Error{"acquisition is running"};
    }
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
    folder.value()->Keep();
    worker_.SetStream(std::move(stream).value());
    device_ = std::move(device).value();
    script_ = std::move(script);
    scriptPath_ = absolute.value();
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
    Zrb::Driver::ImageStream& stream = *worker_.Stream();
    const AbortOnExit abortOnExit(stream);
    auto image = Attempt([&] {
        stream.Start();
        return WaitForSingleImage(stream, options_.timing.waitTimeout);
    });
    if (!image) {
        return image.error();
    }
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
    if (auto started = worker_.Start(); !started) {
        return started;
    }
    SetAcquiring(true);
    return {};
}

void ScriptEngine::StopAcquisition() {
    worker_.Stop();
    if (!acquisitionActive_) {
        return;
    }
    SetAcquiring(false);
}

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

void ScriptEngine::SetResultCallback(ResultCallback callback) {
    auto shared = callback ? std::make_shared<const ResultCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(callbacksMutex_);
    onResult_ = std::move(shared);
}

void ScriptEngine::SetErrorCallback(ErrorCallback callback) {
    auto shared = callback ? std::make_shared<const ErrorCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(callbacksMutex_);
    onError_ = std::move(shared);
}

void ScriptEngine::ProcessAcquired(const std::shared_ptr<const AcquisitionResult>& acquired) {
    auto processed = script_->Process(acquired->image);
    const Outcome<void> published = processed ? Publish(acquired, std::move(processed).value())
                                              : Outcome<void>(processed.error());
    if (!published) {
        ReportError(published.error());
    }
}

Outcome<void> ScriptEngine::Publish(const std::shared_ptr<const AcquisitionResult>& acquired,
                                    ProcessOutput output) {
    std::shared_ptr<const ResultCallback> onResult;
    {
        std::lock_guard lock(callbacksMutex_);
        onResult = onResult_;
    }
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

void ScriptEngine::ReportError(const Error& error) noexcept {
    std::shared_ptr<const ErrorCallback> onError;
    {
        std::lock_guard lock(callbacksMutex_);
        onError = onError_;
    }
    if (!onError) {
        return;
    }
    try {
        (*onError)(error);
    } catch (...) {
        // The receiver of errors failing itself has nowhere to report to.
    }
}

void ScriptEngine::NotifyState() {
    if (!onState_) {
        return;
    }
    try {
        onState_(*this);
    } catch (...) {
        ReportError(CurrentError());
    }
}

}  // namespace Quillbay
