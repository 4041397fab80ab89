/*
 * Drives a stream together with the engine the driver gives for it: starting brings up the engine
 * before the data stream, stopping and aborting go the other way, and running_ records a completed
 * start so the destructor can abort what is left. It also keeps, under its own mutex, the buffer
 * counts of the flow-set pools it has registered.
 */
#include "zrb/driver/composite_stream_base.h"

#include <utility>

#include "ZRCDriver.h"
#include "zrb/kit_error.h"

namespace Zrb::Driver {

CompositeStreamBase::CompositeStreamBase(KitHandle stream) : StreamBase(std::move(stream)) {
    CheckKit(ZRCDriverGetEngine(Handle(), engine_.out()));
}

CompositeStreamBase::~CompositeStreamBase() {
    if (running_.load()) {
        // Only the Try calls are used here; their result is ignored rather than passed to
        // CheckKit.
        ZRCDriverStreamTryAbort(Handle());
        ZRCDriverEngineTryAbort(engine_.get());
    }
}

void CompositeStreamBase::Start() {
    StartEngine();
    try {
        StartDataStream();
    } catch (...) {
        // The engine is aborted with its Try call, whose failure is only returned, so the data
        // stream's exception is the one rethrown.
        TryAbortEngine();
        throw;
    }
    running_ = true;
}

void CompositeStreamBase::Stop() {
    // If StopDataStream raises, running_ stays true and the destructor later aborts both.
    StopDataStream();
    StopEngine();
    running_ = false;
}

bool CompositeStreamBase::TryStop() {
    // Both are tried as separate statements, so the engine is stopped even when the data stream
    // fails; running_ is cleared either way.
    const bool dataStream = TryStopDataStream();
    const bool engine = TryStopEngine();
    running_ = false;
    return dataStream && engine;
}

void CompositeStreamBase::Abort() {
    AbortDataStream();
    AbortEngine();
    running_ = false;
}

bool CompositeStreamBase::TryAbort() {
    const bool dataStream = TryAbortDataStream();
    const bool engine = TryAbortEngine();
    running_ = false;
    return dataStream && engine;
}

bool CompositeStreamBase::IsLegacy() const {
    return false;
}

void CompositeStreamBase::StartEngine() {
    CheckKit(ZRCDriverEngineStart(engine_.get()));
}

void CompositeStreamBase::StopEngine() {
    CheckKit(ZRCDriverEngineStop(engine_.get()));
}

void CompositeStreamBase::AbortEngine() {
    CheckKit(ZRCDriverEngineAbort(engine_.get()));
}

bool CompositeStreamBase::TryStopEngine() {
    return ZRCDriverEngineTryStop(engine_.get()) != 0;
}

bool CompositeStreamBase::TryAbortEngine() {
    return ZRCDriverEngineTryAbort(engine_.get()) != 0;
}

void CompositeStreamBase::StartDataStream() {
    CheckKit(ZRCDriverStreamStart(Handle()));
}

void CompositeStreamBase::StopDataStream() {
    CheckKit(ZRCDriverStreamStop(Handle()));
}

void CompositeStreamBase::AbortDataStream() {
    CheckKit(ZRCDriverStreamAbort(Handle()));
}

bool CompositeStreamBase::TryStopDataStream() {
    return ZRCDriverStreamTryStop(Handle()) != 0;
}

bool CompositeStreamBase::TryAbortDataStream() {
    return ZRCDriverStreamTryAbort(Handle()) != 0;
}

void CompositeStreamBase::RegisterFlowSetPool(int32_t bufferCount) {
    std::lock_guard lock(poolsMutex_);
    // The count is pushed only after the kit call has passed CheckKit, and the lock keeps the list
    // in registration order.
    CheckKit(ZRCDriverRegisterFlowSetPool(Handle(), bufferCount));
    flowSetPools_.push_back(bufferCount);
}

std::vector<int32_t> CompositeStreamBase::FlowSetPools() const {
    std::lock_guard lock(poolsMutex_);
    return flowSetPools_;
}

}  // namespace Zrb::Driver
