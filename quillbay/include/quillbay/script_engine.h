// The script lab's controller: it owns the loaded vision script, the device
// and stream the script opened and the acquisition worker; it runs single
// images and continuous acquisition through the script and keeps which of
// the seven user actions are enabled. Driven from one thread (the GUI's);
// results and errors of continuous acquisition arrive on the acquisition
// thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "quillbay/acquisition_worker.h"
#include "quillbay/outcome.h"
#include "quillbay/processing_result.h"
#include "quillbay/script_calls.h"
#include "quillbay/vision_script.h"
#include "zrb/device.h"

namespace Quillbay {

// The user actions, in the order of the main window's state callback.
struct ActionFlags {
    bool singleImage = false;
    bool start = false;
    bool stop = false;
    bool reload = false;
    bool createScript = true;
    bool openScript = true;
    bool openWorkspace = false;

    bool operator==(const ActionFlags&) const = default;
};

struct EngineOptions {
    AcquisitionTiming timing;
    ScriptCalls scriptCalls;
};

// The failure text of a single image that did not come within the timeout.
std::string WaitTimeoutMessage(std::chrono::duration<double> timeout);

class ScriptEngine {
public:
    // After every change of the flags, on the thread that changed them.
    using StateCallback = std::function<void(const ScriptEngine&)>;
    using ResultCallback = std::function<void(const std::shared_ptr<const ProcessingResult>&)>;
    using ErrorCallback = std::function<void(const Error&)>;

    // No script: only create and open script are enabled.
    explicit ScriptEngine(StateCallback onState, EngineOptions options = {});
    // Stops a running acquisition (aborts the stream, joins the thread).
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Makes the script's folder the current folder, loads the script and
    // opens its device and stream. Only a complete load replaces the
    // previous script, device and stream; a failure leaves them and the
    // flags as they were. Refused while acquiring.
    Outcome<void> LoadScript(const std::filesystem::path& script);
    // One image through the script: starts the stream, waits, processes,
    // hands the result on and aborts the stream. The flags stay. Refused
    // while acquiring.
    Outcome<void> Snap();
    // Continuous acquisition on the worker's thread: every image goes
    // through the script; its results reach the result callback, its
    // failures the error callback, and acquisition goes on.
    Outcome<void> StartAcquisition();
    // Aborts the stream and joins the thread. Changes the flags back to
    // "script loaded" when acquisition was active.
    void StopAcquisition();
    // When a failure has ended the current run (the stream would not start,
    // a wait or reading an image's size failed), stops acquisition as
    // StopAcquisition does and answers true; false when acquisition is not
    // active or its run has not failed.
    bool EndFailedAcquisition();

    // May be set at any time; a callback set during acquisition takes effect
    // from the next image. A failure that ends a run goes to the error
    // callback and then to the failure callback, both on the acquisition
    // thread; the failure callback's receiver hands it to the engine's
    // thread, which calls EndFailedAcquisition.
    void SetResultCallback(ResultCallback callback);
    void SetErrorCallback(ErrorCallback callback);
    void SetFailureCallback(ErrorCallback callback);

    // What the loaded script opened; null before the first load.
    const std::shared_ptr<Zrb::Device>& Device() const noexcept { return device_; }
    const std::shared_ptr<Zrb::Driver::ImageStream>& Stream() const noexcept {
        return worker_.Stream();
    }

    const ActionFlags& Actions() const noexcept { return actions_; }
    bool AcquisitionActive() const noexcept { return acquisitionActive_; }
    const std::filesystem::path& ScriptPath() const noexcept { return scriptPath_; }
    bool IsDemo() const noexcept { return script_ && script_->IsDemo(); }

private:
    // Between "acquiring" and "script loaded"; open workspace stays.
    void SetAcquiring(bool acquiring);
    void ProcessAcquired(const std::shared_ptr<const AcquisitionResult>& acquired);
    Outcome<void> Publish(const std::shared_ptr<const AcquisitionResult>& acquired,
                          ProcessOutput output);
    template <class Callback>
    void Store(std::shared_ptr<const Callback>& slot, Callback callback);
    template <class Callback>
    std::shared_ptr<const Callback> Load(const std::shared_ptr<const Callback>& slot);
    void Tell(const std::shared_ptr<const ErrorCallback>& slot, const Error& error) noexcept;
    void NotifyState();

    StateCallback onState_;
    EngineOptions options_;
    ActionFlags actions_;
    bool acquisitionActive_ = false;
    std::filesystem::path scriptPath_;
    std::unique_ptr<VisionScript> script_;
    std::shared_ptr<Zrb::Device> device_;

    std::mutex callbacksMutex_;
    std::shared_ptr<const ResultCallback> onResult_;
    std::shared_ptr<const ErrorCallback> onError_;
    std::shared_ptr<const ErrorCallback> onFailure_;

    // Last: its thread is joined before the members it uses go.
    AcquisitionWorker worker_;
};

}  // namespace Quillbay
