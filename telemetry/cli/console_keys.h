#pragma once

#include <memory>

namespace Telemetry {

// While it lives, a terminal on standard input delivers each key at once and
// without echo, so a single key press can be noticed; the previous mode comes
// back on destruction. Does nothing when standard input is no terminal.
class ConsoleKeyMode {
public:
    ConsoleKeyMode();
    ~ConsoleKeyMode();
    ConsoleKeyMode(const ConsoleKeyMode&) = delete;
    ConsoleKeyMode& operator=(const ConsoleKeyMode&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// True when a key press or other input is waiting on standard input. Never
// blocks and consumes nothing; input that has ended without data (an empty
// file, /dev/null, a closed pipe) is no key press.
bool keyPressPending();

}  // namespace Telemetry
