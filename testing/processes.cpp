/*
 * Process helpers for tests. processesWhose scans /proc, keeps entries whose names are all digits,
 * reads the requested file of each in full and keeps the pids whose text satisfies the predicate.
 * ChildProcess starts a program with posix_spawnp, searching PATH and passing this process's
 * environment, and end() signals it and reaps it; the destructor calls end(), so a child is reaped
 * at the latest when its object goes. threadCount counts the entries of /proc/self/task.
 */
#include "test_support/processes.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace TestSupport {

std::vector<pid_t> processesWhose(const std::string& entry,
                                  const std::function<bool(std::string_view)>& matches) {
    std::vector<pid_t> found;
    std::error_code error;
    // With the error_code form, an unreadable /proc gives an empty result instead of throwing.
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Only all-digit names are processes; entries such as "self" or "meminfo" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(process.path() / entry, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // The stream stays false when the file could not be opened, as for a process that ended or
        // one this user may not read, so such processes are skipped.
        if (in && matches(text)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

}  // namespace TestSupport

namespace TestSupport {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // The argument strings outlive the spawn call, so their pointers stay valid; argv[0] is the
    // program name as given.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int error =
        ::posix_spawnp(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    end();
}

int ChildProcess::end(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    ::kill(pid_, signal);
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure ends the loop with status
    // still 0.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Clearing the pid makes later calls, including the destructor's, return -1 without
    // signalling.
    pid_ = -1;
    return status;
}

std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

}  // namespace TestSupport
