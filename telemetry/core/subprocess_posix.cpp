// POSIX child process: posix_spawn into its own process group, standard
// output and error on one pipe polled with FIONREAD, standard input on a pipe
// the parent never writes.
#include "telemetry/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "command_line.h"

extern char** environ;

namespace Telemetry {
namespace {

// How long a terminated child may take to end before it is killed.
constexpr auto kTerminateGrace = std::chrono::seconds(1);
constexpr auto kReapPoll = std::chrono::milliseconds(5);

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const noexcept { return fd_; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close-on-exec: only what is duplicated onto 0, 1 and 2 reaches a child.
Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("CreatePipe failed");
    return {Fd(fds[0]), Fd(fds[1])};
}

// posix_spawn's file actions or attributes: a failed initialisation is a
// failed process creation; destroyed with the object.
template <typename Settings, int (*init)(Settings*), int (*destroy)(Settings*)>
class SpawnSettings {
public:
    SpawnSettings() {
        if (init(&settings_) != 0)
            throw std::runtime_error("CreateProcess failed");
    }
    ~SpawnSettings() { destroy(&settings_); }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    Settings* get() { return &settings_; }

private:
    Settings settings_;
};

using SpawnFileActions = SpawnSettings<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                       ::posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnSettings<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

pid_t spawn(const std::vector<std::string>& argv, int stdinFd, int outputFd) {
    SpawnFileActions actions;
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // Own process group (so a console interrupt for the parent does not reach
    // it), no blocked signals and default dispositions whatever the parent uses.
    const bool prepared =
        ::posix_spawn_file_actions_adddup2(actions.get(), stdinFd, STDIN_FILENO) == 0 &&
        ::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO) == 0 &&
        ::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDERR_FILENO) == 0 &&
        ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) == 0 &&
        ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP |
                                                         POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0 &&
        ::posix_spawnattr_setpgroup(attributes.get(), 0) == 0 &&
        ::posix_spawnattr_setsigmask(attributes.get(), &noSignals) == 0 &&
        ::posix_spawnattr_setsigdefault(attributes.get(), &allSignals) == 0;
    if (!prepared)
        throw std::runtime_error("CreateProcess failed");

    std::vector<char*> rawArgv;
    for (const auto& argument : argv)
        rawArgv.push_back(const_cast<char*>(argument.c_str()));
    rawArgv.push_back(nullptr);

    // Like process creation on Windows: a name without a directory is searched on PATH.
    const bool searchPath = argv.front().find('/') == std::string::npos;
    pid_t pid = -1;
    const int error = searchPath ? ::posix_spawnp(&pid, rawArgv[0], actions.get(), attributes.get(),
                                                  rawArgv.data(), environ)
                                 : ::posix_spawn(&pid, rawArgv[0], actions.get(), attributes.get(),
                                                 rawArgv.data(), environ);
    if (error != 0)
        throw std::runtime_error("CreateProcess failed");
    return pid;
}

void foldCrLf(std::string& text) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in) {
        if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    text.resize(out);
}

std::uint32_t decodeStatus(int status) {
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128U + static_cast<std::uint32_t>(WTERMSIG(status));
    return 1;
}

}  // namespace

struct SubProcess::Handles {
    Fd outputRead;
    Fd inputWrite;
    pid_t pid = -1;
    bool terminatedByUs = false;
    std::optional<std::uint32_t> exitCode;

    // Reaps the child if it has ended; false when the query fails.
    bool poll(int flags) {
        if (exitCode || pid <= 0)
            return true;
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(pid, &status, flags);
        } while (reaped < 0 && errno == EINTR);
        if (reaped < 0)
            return false;
        if (reaped == pid)
            exitCode = terminatedByUs ? 1U : decodeStatus(status);
        return true;
    }

    void signalGroup(int signal) const {
        if (::kill(-pid, signal) != 0)
            ::kill(pid, signal);
    }

    void terminate() {
        terminatedByUs = true;
        signalGroup(SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kTerminateGrace;
        while (poll(WNOHANG) && !exitCode && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kReapPoll);
        if (!exitCode) {
            signalGroup(SIGKILL);
            poll(0);
        }
    }
};

SubProcess::SubProcess(const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
    Pipe output = makePipe();
    if (::fcntl(output.read.get(), F_SETFL, O_NONBLOCK) != 0)
        throw std::runtime_error("SetHandleInformation failed");
    Pipe input = makePipe();
    if (arguments.empty())
        throw std::runtime_error("no executable given");

    const auto argv = splitCommandLine(joinCommandLine(arguments));
    if (argv.empty() || argv.front().empty())
        throw std::runtime_error("CreateProcess failed");
    handles_->pid = spawn(argv, input.read.get(), output.write.get());
    // The child's ends close here, so the output pipe reports end of data once
    // the child and its descendants have closed theirs.
    handles_->outputRead = std::move(output.read);
    handles_->inputWrite = std::move(input.write);
}

SubProcess::~SubProcess() {
    if (handles_->pid > 0 && handles_->poll(WNOHANG) && !handles_->exitCode)
        handles_->terminate();
}

std::string SubProcess::readOutput() {
    int waiting = 0;
    if (::ioctl(handles_->outputRead.get(), FIONREAD, &waiting) != 0 || waiting <= 0)
        return {};
    std::string chunk(static_cast<std::size_t>(waiting), '\0');
    const ssize_t got = ::read(handles_->outputRead.get(), chunk.data(), chunk.size());
    if (got <= 0)
        return {};
    chunk.resize(static_cast<std::size_t>(got));
    foldCrLf(chunk);
    return chunk;
}

bool SubProcess::hasProcessHandle() const noexcept {
    return handles_->pid > 0;
}

std::int64_t SubProcess::processId() const noexcept {
    return handles_->pid;
}

std::optional<std::uint32_t> SubProcess::exitCode() {
    if (!handles_->poll(WNOHANG))
        return std::nullopt;
    return handles_->exitCode ? handles_->exitCode : std::optional<std::uint32_t>(kStillActive);
}

}  // namespace Telemetry
