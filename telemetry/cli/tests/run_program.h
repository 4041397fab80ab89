// Starting signetactl from its tests the way a user or a script does.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support/files.h"

namespace Telemetry::Test {

// posix_spawn's file actions for one start, destroyed with the object.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    void duplicate(int fd, int target) {
        ::posix_spawn_file_actions_adddup2(&actions_, fd, target);
    }
    void readFrom(int target, const std::filesystem::path& file) {
        ::posix_spawn_file_actions_addopen(&actions_, target, file.c_str(), O_RDONLY, 0);
    }
    // Creates or empties the file.
    void writeTo(int target, const std::filesystem::path& file) {
        ::posix_spawn_file_actions_addopen(&actions_, target, file.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    void changeFolder(const std::filesystem::path& folder) {
        ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts `program` with `arguments` and an environment made only of
// `environment` ("NAME=value" entries). Throws std::runtime_error when it
// cannot be started.
inline pid_t spawnProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const SpawnActions& actions) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
    if (error != 0) {
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(error));
    }
    return pid;
}

// What a finished program left behind.
struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `workDir` (stdin from /dev/null) and an
// environment made only of `environment`; waits for it to end.
inline ProgramResult runProgram(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const std::filesystem::path& workDir) {
    const auto outFile = workDir / ".stdout";
    const auto errFile = workDir / ".stderr";
    SpawnActions actions;
    actions.readFrom(0, "/dev/null");
    actions.writeTo(1, outFile);
    actions.writeTo(2, errFile);
    actions.changeFolder(workDir);
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    const pid_t pid = spawnProgram(program, arguments, entries, actions);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ProgramResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = TestSupport::readFile(outFile);
    result.err = TestSupport::readFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

}  // namespace Telemetry::Test
