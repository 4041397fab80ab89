// The running processes as /proc shows them, for tests that must see what a
// program started, or that it left nothing behind; and programs a test
// starts itself.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// Ids of the running processes whose /proc/<pid>/<entry> ("cmdline",
// "environ", ...) satisfies `matches`. Processes that end meanwhile, or whose
// entry this process may not read, are passed over.
std::vector<pid_t> processesWhose(const std::string& entry,
                                  const std::function<bool(std::string_view)>& matches);

// The threads this process has now, for tests that show a stop left none
// behind.
std::size_t threadCount();

// A program a test runs beside itself (found on PATH, with the test's
// environment and output), ended with SIGTERM and waited for at the latest
// when the object goes away.
class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    // Sends the signal and waits for the end; the wait status, or -1 when it
    // had ended already.
    int end(int signal = SIGTERM);

private:
    pid_t pid_ = -1;
};

}  // namespace TestSupport
