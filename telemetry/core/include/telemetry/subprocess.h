#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Telemetry {

// Exit code a child reports while it still runs (the platform's STILL_ACTIVE).
inline constexpr std::uint32_t kStillActive = 259;

// One child program whose standard output and standard error go into one pipe
// that the owner polls without blocking. Its standard input is a pipe that is
// never written. Destroying the object ends a child that still runs.
class SubProcess {
public:
    // The first argument names the executable, the others are its arguments.
    // They are joined with single spaces into one command line, which is split
    // again the way the Windows command line is (callers quote paths with
    // blanks themselves). Throws std::runtime_error.
    explicit SubProcess(const std::vector<std::string>& arguments);
    virtual ~SubProcess();

    SubProcess(const SubProcess&) = delete;
    SubProcess& operator=(const SubProcess&) = delete;
    SubProcess(SubProcess&&) = delete;
    SubProcess& operator=(SubProcess&&) = delete;

    // What the child wrote since the last call, each CR LF pair within the
    // chunk folded to LF. Never blocks; empty when nothing is waiting.
    std::string readOutput();

    // Whether the object holds a process handle to query.
    bool hasProcessHandle() const noexcept;
    // The child's process id.
    std::int64_t processId() const noexcept;
    // kStillActive while the child runs, then its own exit code (1 when this
    // object terminated it). Empty when the platform query fails.
    std::optional<std::uint32_t> exitCode();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

}  // namespace Telemetry
