#pragma once

#include <memory>

namespace Telemetry {

// While it lives, an interrupt (Ctrl+C), a termination request or a hang-up
// only sets a flag, so the owner can stop its child and restore the console
// before it ends; a broken output pipe is ignored for the same reason. The
// previous handling comes back on destruction. One instance at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const noexcept;

private:
    struct Previous;
    std::unique_ptr<Previous> previous_;
};

}  // namespace Telemetry
