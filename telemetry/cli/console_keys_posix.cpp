#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console_keys.h"

namespace Telemetry {

struct ConsoleKeyMode::Saved {
    termios mode{};
};

ConsoleKeyMode::ConsoleKeyMode() {
    auto saved = std::make_unique<Saved>();
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &saved->mode) != 0)
        return;
    // A background job leaves its controlling terminal alone: changing it would stop the job.
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    if (foreground != -1 && foreground != ::getpgrp())
        return;
    termios keys = saved->mode;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0)
        saved_ = std::move(saved);
}

ConsoleKeyMode::~ConsoleKeyMode() {
    if (saved_)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
}

bool keyPressPending() {
    // A terminal in key mode counts single keys; a pipe or file what is unread.
    int waiting = 0;
    return ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

}  // namespace Telemetry
