// A stream driven by an acquisition engine: images flow while both the
// engine and the data stream run. Started and waited on by one thread;
// TryAbort may come from another one meanwhile and ends the wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zrb/driver/stream_base.h"

namespace Zrb::Driver {

class CompositeStreamBase : public StreamBase {
public:
    // Takes the stream reference over and asks the driver for its engine;
    // the kit's error for a handle that is no stream.
    explicit CompositeStreamBase(KitHandle stream);
    // A running stream is aborted first (data stream, then engine).
    ~CompositeStreamBase() override;

    // Engine, then data stream; when the data stream fails to start, the
    // engine is aborted again before the error is raised.
    virtual void Start();
    // Data stream, then engine.
    virtual void Stop();
    // Both try-stops; true only when both succeeded.
    virtual bool TryStop();
    virtual void Abort();
    virtual bool TryAbort();
    virtual bool IsLegacy() const;

    virtual void StartEngine();
    virtual void StopEngine();
    virtual void AbortEngine();
    virtual bool TryStopEngine();
    virtual bool TryAbortEngine();
    virtual void StartDataStream();
    virtual void StopDataStream();
    virtual void AbortDataStream();
    virtual bool TryStopDataStream();
    virtual bool TryAbortDataStream();

    // Set by Start, cleared by the stops and aborts.
    bool IsRunning() const noexcept { return running_.load(); }
    ZRBHandle EngineHandle() const noexcept { return engine_.get(); }

    // Adds a pool of bufferCount buffers to the stream.
    void RegisterFlowSetPool(int32_t bufferCount);
    std::vector<int32_t> FlowSetPools() const;

private:
    KitHandle engine_;
    std::atomic<bool> running_{false};
    mutable std::mutex poolsMutex_;
    std::vector<int32_t> flowSetPools_;
};

}  // namespace Zrb::Driver
