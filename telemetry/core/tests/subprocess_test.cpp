/*
 * Tests for the Telemetry command-line splitter and for SubProcess, which starts a helper program
 * (its path comes from the SUBPROCESS_CHILD macro) and lets the test read the program's standard
 * output. Each test starts the helper in a mode named by its first argument. It then polls
 * readOutput and exitCode until an expected string appears or the child ends, with a ten-second
 * cap so a hung child fails the test instead of blocking it. The later tests use /proc and kill to
 * check two things: destroying a SubProcess ends and reaps the child and its process group, and a
 * failed start leaves no open descriptors or unwaited children.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "telemetry/subprocess.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;
using Telemetry::SubProcess;
using TestSupport::ScratchFolder;

namespace {

using namespace std::chrono_literals;

const std::string kChild = SUBPROCESS_CHILD;

std::string quoted(const std::string& text) {
    // Wraps the text in double quotes so a path with blanks stays one argument; quotes inside the
    // text are not escaped.
    return '"' + text + '"';
}

std::unique_ptr<SubProcess> startChild(std::vector<std::string> arguments) {
    // The helper's path goes first as the program name, quoted because it may contain blanks; the
    // caller's arguments follow unchanged.
    arguments.insert(arguments.begin(), quoted(kChild));
    return std::make_unique<SubProcess>(arguments);
}

// Polls until the child has ended and its pipe is drained.
std::string outputUntilExit(SubProcess& child) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Reads whatever is buffered every 5 ms while the child runs; the read after the loop collects
    // output written between the last read and the exit. If the deadline passes with the child
    // still alive, the text gathered so far is returned.
    while (child.exitCode() == Telemetry::kStillActive &&
           std::chrono::steady_clock::now() < deadline) {
        text += child.readOutput();
        std::this_thread::sleep_for(5ms);
    }
    return text + child.readOutput();
}

std::string outputUntil(SubProcess& child, const std::string& wanted) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Stops once the wanted text appears anywhere in the output, so the result may hold more than
    // `wanted`; an empty `wanted` is found at once, so nothing is read at all.
    while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        text += child.readOutput();
        std::this_thread::sleep_for(5ms);
    }
    return text;
}

// A killed process may linger as a zombie of whoever inherits it.
bool processGone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Signal 0 only probes: ESRCH means no process with this pid exists any more.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // In /proc/<pid>/stat the state letter follows the command name's closing parenthesis and
        // one blank; rfind copes with a name that itself contains ')'. Example: "123 (sleep) Z 1
        // ..." has 'Z' two characters after ')'.
        const auto close = line.rfind(')');
        // A zombie counts as gone: it has ended and only awaits reaping by its new parent.
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::size_t openDescriptorCount() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

bool hasUnreapedChild() {
    int status = 0;
    // With WNOHANG, waitpid(-1) returns -1 only when this process has no children at all; 0 (one
    // still running) or a reaped pid both count as a leftover child.
    return ::waitpid(-1, &status, WNOHANG) >= 0;
}

}  // namespace

TEST(CommandLine, SplitsLikeTheWindowsRuntime) {
    struct Case {
        std::string line;
        std::vector<std::string> argv;
    };
    // The cases cover runs of blanks and tabs, quoted program paths, empty quoted arguments,
    // quotes inside a word, backslash runs before quotes, doubled quotes inside a quoted part, and
    // a blank-only line that yields no arguments.
    const std::vector<Case> cases = {
        {"prog a  b\tc", {"prog", "a", "b", "c"}},
        {"\"/dir with blanks/prog\" --config \"/x y/c.yaml\"",
         {"/dir with blanks/prog", "--config", "/x y/c.yaml"}},
        {"prog --config \"\"", {"prog", "--config", ""}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog a\\\\b \\\"q\\\" \"x\\\\\" \\\\\\\"", {"prog", "a\\\\b", "\"q\"", "x\\", "\\\""}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        // The program name takes no escapes: a backslash before its closing quote stays.
        {"\"C:\\dir\\\" arg", {"C:\\dir\\", "arg"}},
        {"  ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Telemetry::splitCommandLine(c.line), c.argv) << c.line;
    // Joining puts single blanks between the arguments and leaves their quoting exactly as given.
    EXPECT_EQ(Telemetry::joinCommandLine({"\"a b\"", "--config", "\"\""}), "\"a b\" --config \"\"");
}

TEST(SubProcess, FoldsCrLfPairsAndKeepsLoneCarriageReturns) {
    auto child = startChild({"crlf"});
    // Only a CR directly followed by LF is folded; the lone CR between "three" and "four" reaches
    // the reader unchanged.
    EXPECT_EQ(outputUntilExit(*child), "one\ntwo\nthree\rfour\n");
}

TEST(SubProcess, CarriageReturnEndingAChunkIsKept) {
    const ScratchFolder scratch;
    const fs::path gate = scratch / "gate";
    // In this mode the helper waits for the gate file to exist, so the test can read a first chunk
    // that ends in CR before the rest is written.
    auto child = startChild({"split-crlf", quoted(gate.string())});
    // The trailing CR is returned instead of being held back for the next chunk, so the LF that
    // follows it later is not folded with it.
    EXPECT_EQ(outputUntil(*child, "a"), "a\r");
    // Creating the empty gate file lets the child write the rest.
    std::ofstream{gate};
    EXPECT_EQ(outputUntilExit(*child), "\nb\n");
}

TEST(SubProcess, SilentChildGivesEmptyReadsWhileRunning) {
    auto child = startChild({"sleep"});
    // readOutput does not block: a child that writes nothing yields empty strings while it keeps
    // running.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child->readOutput(), "");
    EXPECT_TRUE(child->hasProcessHandle());
    EXPECT_EQ(child->exitCode(), Telemetry::kStillActive);
}

TEST(SubProcess, ChildThatEndsKeepsItsExitCodeAndRemainingOutput) {
    for (const int code : {0, 3, 42}) {
        auto child = startChild({"exit", std::to_string(code)});
        // Waits without a deadline until the exit has been seen, so the checks below run against a
        // finished child.
        while (child->exitCode() == Telemetry::kStillActive)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(child->exitCode(), static_cast<std::uint32_t>(code));
        EXPECT_EQ(child->readOutput(), "bye\n") << "output written before the exit stays readable";
        EXPECT_EQ(child->exitCode(), static_cast<std::uint32_t>(code)) << "the code is kept";
    }
}

TEST(SubProcess, ChildKilledFromOutsideReportsTheSignal) {
    auto child = startChild({"sleep"});
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    EXPECT_EQ(outputUntilExit(*child), "");
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137 for
    // SIGKILL.
    EXPECT_EQ(child->exitCode(), 128U + SIGKILL);
}

TEST(SubProcess, DestroyingARunningChildLeavesNoProcess) {
    for (const std::string mode : {"sleep", "ignore-term"}) {
        auto child = startChild({mode});
        // In "sleep" mode the empty search returns at once; "ignore-term" waits for the helper's
        // "ready" so the child has finished its setup before it is destroyed.
        outputUntil(*child, mode == "sleep" ? "" : "ready");
        const auto pid = static_cast<pid_t>(child->processId());
        child.reset();
        // Reaped by the destructor: not even a zombie is left.
        EXPECT_EQ(::kill(pid, 0), -1) << mode;
        EXPECT_EQ(errno, ESRCH) << mode;
    }
}

TEST(SubProcess, DestroyingEndsTheChildsWholeProcessGroup) {
    auto child = std::make_unique<SubProcess>(
        std::vector<std::string>{"sh", "-c", "\"sleep 60 & echo $!; wait\""});
    const std::string line = outputUntil(*child, "\n");
    ASSERT_FALSE(line.empty());
    const pid_t grandchild = std::stoi(line);
    child.reset();
    EXPECT_TRUE(processGone(grandchild));
}

TEST(SubProcess, ChildGetsOnlyItsStandardHandlesAndItsOwnGroup) {
    const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
    ASSERT_GE(leaky, 0);
    // The descriptor opened above would be inherited across exec; the expected report lists only
    // 0, 1 and 2, so it must not reach the child.
    auto child = startChild({"describe"});
    EXPECT_EQ(outputUntilExit(*child), "fds=0,1,2 stdin=fifo group=own");
    ::close(leaky);
}

TEST(SubProcess, QuotedPathWithBlanksStarts) {
    const ScratchFolder dir("sub process fixture");
    const fs::path copy = dir / "child copy";
    // The copy sits in a folder and under a file name that both contain blanks, so the start
    // depends on the quoted program path staying one argument.
    fs::copy_file(kChild, copy);
    // The quoted "x y" arrives as one argument and z as another; the helper brackets each one it
    // receives.
    SubProcess child({quoted(copy.string()), "args", "\"x y\"", "z"});
    EXPECT_EQ(outputUntilExit(child), "[x y][z]");
    EXPECT_EQ(child.exitCode(), 0U);
}

TEST(SubProcess, FailuresReleaseEverythingTheyCreated) {
    const fs::path notExecutable = fs::path(ZR_TEST_DIR) / "subprocess_test.cpp";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Failures tried: an empty list, a missing absolute path, a name not found on the search path,
    // a source file, a directory and an empty quoted program name; only the empty list has its own
    // message.
    const std::vector<Case> cases = {
        {{}, "no executable given"},
        {{"/no/such/program"}, "CreateProcess failed"},
        {{"no-such-program-on-path"}, "CreateProcess failed"},
        {{quoted(notExecutable.string())}, "CreateProcess failed"},
        {{"/tmp"}, "CreateProcess failed"},
        {{"\"\"", "x"}, "CreateProcess failed"},
    };
    for (const auto& c : cases) {
        // Counted before each attempt, so pipes left open by a failed start show up as a
        // difference afterwards.
        const std::size_t before = openDescriptorCount();
        try {
            SubProcess child(c.arguments);
            ADD_FAILURE() << "started: " << Telemetry::joinCommandLine(c.arguments);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(openDescriptorCount(), before) << Telemetry::joinCommandLine(c.arguments);
        // Also checks that no child process created for the attempt is left unwaited.
        EXPECT_FALSE(hasUnreapedChild()) << Telemetry::joinCommandLine(c.arguments);
    }
}
