// signetactl's run mode end to end: the real program against fixture
// collectors and the stand-in collector, in scratch kit and data folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "test_support/files.h"
#include "test_support/processes.h"
#include "test_support/scratch_folder.h"

// The test's own environment, which environment() copies into each child apart from the replaced
// variables.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::readFile;

namespace {

// Upper bound for every eventually() poll and the default wait in waitExit().
constexpr auto kPatience = 20s;
// The exact standard error text expected when the collector ends by itself.
const std::string kNoticeOnEnd = "ZROtelCollector unexpectedly terminated.\n";

// Records its arguments beside itself, prints two CR LF lines, runs on.
const std::string kSleeperCollector =
    "#!/bin/sh\n"
    "printf '%s|' \"$@\" > \"$0.args\"\n"
    "printf 'one\\r\\ntwo\\r\\n'\n"
    "exec sleep 60\n";

// Polls every 10 ms and returns false only when the condition still fails on a check made after
// kPatience has passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Every process started for a test inherits its unique TMP value; once the
// test's signetactl has ended, none may be left.
bool noProcessLeftWith(const std::string& marker) {
    // The trailing NUL keeps a longer value from matching: with marker TMP=/s/a, an entry
    // TMP=/s/ab has no NUL right after /s/a. Entries are matched at the start of the text or right
    // after a NUL separator.
    const std::string entry = marker + '\0';
    const auto carriesMarker = [&](std::string_view environment) {
        return environment.starts_with(entry) ||
               environment.find('\0' + entry) != std::string_view::npos;
    };
    // Polled, since a child may still be going away just after signetactl has ended.
    return eventually(
        [&] { return TestSupport::processesWhose("environ", carriesMarker).empty(); });
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps both ends out of the child, so only the copy duplicated onto a
        // standard descriptor reaches it. If pipe2 fails, both stay -1 and the close methods skip
        // them.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    // Resetting the descriptor to -1 keeps the destructor from closing it a second time.
    void closeRead() {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void closeWrite() {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// A pseudo terminal whose follower side serves as a console.
struct Terminal {
    // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal.
    int leader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int follower = -1;
    Terminal() {
        if (leader >= 0 && ::grantpt(leader) == 0 && ::unlockpt(leader) == 0)
            follower = ::open(::ptsname(leader), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        ::close(follower);
        ::close(leader);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // Reads the follower's current terminal settings, which the tests compare before, during and
    // after a run.
    termios mode() const {
        termios current{};
        ::tcgetattr(follower, &current);
        return current;
    }
};

// Scratch installation and data folders for one test.
class RunMode : public ::testing::Test {
protected:
    // Only the collector's folder is made; the data folder is left for the program to create.
    void SetUp() override { fs::create_directories(root_ / "kit" / "Applications"); }

    fs::path kit() const { return root_ / "kit"; }
    fs::path collector() const { return kit() / "Applications" / "zrotelcol"; }
    // The blanks check that the configuration path reaches the collector as one argument.
    fs::path data() const { return root_ / "data dir with blanks"; }
    fs::path yamlPath() const { return data() / "config" / "ZROTelColConf.yaml"; }
    fs::path jsonPath() const { return data() / "config" / "ZRTelemetryConf.json"; }

    void installCollectorScript(const std::string& script) {
        TestSupport::writeFile(collector(), script);
        // Owner execute lets the script start, and its shebang line makes /bin/sh run it.
        fs::permissions(collector(), fs::perms::owner_all | fs::perms::group_read);
    }
    void installStandInCollector() {
        fs::create_symlink(fs::path(ZR_APP_DIR) / "zrotelcol", collector());
    }
    // TMP points at this test's scratch folder, which gives every process the test starts a value
    // unique to that test.
    std::string marker() const { return "TMP=" + root_.path().string(); }
    bool noCollectorLeft() const { return noProcessLeftWith(marker()); }

    // The environment with the kit variables replaced; an empty value leaves one out.
    std::vector<std::string> environment(std::optional<fs::path> zrb,
                                         std::optional<fs::path> zrbdata) const {
        std::vector<std::string> env;
        // Inherited ZRB, ZRBDATA and TMP entries are dropped, so the child sees only the values
        // added below.
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text = *entry;
            if (!text.starts_with("ZRB=") && !text.starts_with("ZRBDATA=") &&
                !text.starts_with("TMP="))
                env.emplace_back(text);
        }
        env.push_back(marker());
        if (zrb)
            env.push_back("ZRB=" + zrb->string());
        if (zrbdata)
            env.push_back("ZRBDATA=" + zrbdata->string());
        return env;
    }

    // Starts signetactl without arguments; standard output and error go to
    // files unless an output descriptor is given.
    pid_t start(const std::vector<std::string>& env, int input, int output = -1) {
        // Input is duplicated onto standard input, and standard error always goes to its file. The
        // pid is kept so that waitExit and TearDown can find it.
        Telemetry::Test::SpawnActions actions;
        actions.duplicate(input, STDIN_FILENO);
        if (output >= 0)
            actions.duplicate(output, STDOUT_FILENO);
        else
            actions.writeTo(STDOUT_FILENO, outPath());
        actions.writeTo(STDERR_FILENO, errPath());
        running_ =
            Telemetry::Test::spawnProgram(fs::path(ZR_APP_DIR) / "signetactl", {}, env, actions);
        return running_;
    }

    // The exit code, or empty while the program still runs after the wait.
    std::optional<int> waitExit(std::chrono::milliseconds patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            int status = 0;
            // WNOHANG lets the loop give up at the deadline instead of blocking.
            const pid_t reaped = ::waitpid(running_, &status, WNOHANG);
            if (reaped == running_) {
                running_ = -1;
                // A death by signal maps to 128 plus the signal number, as a shell reports it.
                // running_ is reset so that TearDown does not kill a pid that was already reaped.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // A waitpid error, such as having no child left, also yields an empty result.
            if (reaped < 0 || std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }

    // Reads the whole file anew on each call, so polls see output written since the last one.
    std::string out() const { return readFile(outPath()); }
    std::string err() const { return readFile(errPath()); }
    bool outputShows(const std::string& text) const {
        return eventually([&] { return out().find(text) != std::string::npos; });
    }

    // Kills and reaps any signetactl that a failed check left running.
    void TearDown() override {
        if (running_ > 0) {
            ::kill(running_, SIGKILL);
            ::waitpid(running_, nullptr, 0);
        }
    }

private:
    fs::path outPath() const { return root_ / "stdout.txt"; }
    fs::path errPath() const { return root_ / "stderr.txt"; }

    const TestSupport::ScratchFolder root_{"run-mode"};
    pid_t running_ = -1;
};

}  // namespace

// The byte is already waiting, and the write end closed, before signetactl starts. Exit 0 with the
// prompt first, both files present and no collector left show a full start and stop despite the
// early input.
TEST_F(RunMode, InputAlreadyWaitingStopsTheRunAfterTheFirstPass) {
    installCollectorScript(kSleeperCollector);
    Pipe input;
    ASSERT_EQ(::write(input.write, "x", 1), 1);
    input.closeWrite();
    start(environment(kit(), data()), input.read);

    EXPECT_EQ(waitExit(), 0) << err();
    EXPECT_TRUE(out().starts_with("\npress any key to stop...\n\n")) << out();
    EXPECT_TRUE(fs::exists(yamlPath()));
    EXPECT_TRUE(fs::exists(jsonPath()));
    EXPECT_TRUE(noCollectorLeft());
    char left = 0;
    EXPECT_EQ(::read(input.read, &left, 1), 1) << "the waiting input is not consumed";
}

TEST_F(RunMode, EchoesCollectorOutputUntilAKeyIsPressed) {
    installCollectorScript(kSleeperCollector);
    Pipe input;
    // The write end stays open, so standard input holds nothing and has no end of file; the run
    // must go on until a byte arrives.
    start(environment(kit(), data()), input.read);

    ASSERT_TRUE(outputShows("one\ntwo\n")) << out();
    // The collector's CR LF line ends come through as bare LF.
    EXPECT_EQ(out().find('\r'), std::string::npos);
    // The args file holds each argument followed by a bar, so this shows exactly two arguments:
    // --config and the YAML path.
    EXPECT_EQ(readFile(collector().string() + ".args"), "--config|" + yamlPath().string() + "|");
    EXPECT_FALSE(waitExit(300ms)) << "an empty input is no key press";
    ASSERT_EQ(::write(input.write, "k", 1), 1);
    EXPECT_EQ(waitExit(), 0);
    EXPECT_EQ(err(), "");
    EXPECT_TRUE(noCollectorLeft());
}

TEST_F(RunMode, StopSignalsEndTheCollectorAndRestoreTheConsole) {
    installCollectorScript(kSleeperCollector);
    // Each signal gets a fresh pseudo terminal as standard input, while standard output still goes
    // to the file.
    for (const int stopSignal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(stopSignal));
        Terminal console;
        ASSERT_GE(console.follower, 0);
        const termios before = console.mode();
        const pid_t pid = start(environment(kit(), data()), console.follower);

        ASSERT_TRUE(outputShows("two\n")) << out();
        // While the run lasts, canonical mode and echo are off on the console.
        EXPECT_EQ(console.mode().c_lflag & (ICANON | ECHO), 0U) << "keys come unbuffered, unechoed";
        ::kill(pid, stopSignal);
        EXPECT_EQ(waitExit(), 0) << err();
        // After the signal, the local flags must equal those seen before the start.
        EXPECT_EQ(console.mode().c_lflag, before.c_lflag);
        EXPECT_TRUE(noCollectorLeft());
    }
}

TEST_F(RunMode, KeyOnTheConsoleStopsTheRun) {
    installCollectorScript(kSleeperCollector);
    Terminal console;
    ASSERT_GE(console.follower, 0);
    start(environment(kit(), data()), console.follower);
    ASSERT_TRUE(outputShows("two\n")) << out();
    // A byte written to the leader arrives as input on the follower, like a key press.
    ASSERT_EQ(::write(console.leader, "q", 1), 1);
    EXPECT_EQ(waitExit(), 0) << err();
    // Canonical mode is back once the run is over.
    EXPECT_NE(console.mode().c_lflag & ICANON, 0U);
    EXPECT_TRUE(noCollectorLeft());
}

TEST_F(RunMode, CollectorThatEndsIsReportedAndTheRunWaitsForAKey) {
    installStandInCollector();
    Pipe input;
    // Without a data directory the collector gets an empty configuration path and quits.
    start(environment(kit(), std::nullopt), input.read);

    // The notice appears while signetactl keeps waiting for a key.
    ASSERT_TRUE(eventually([&] { return err().find(kNoticeOnEnd) != std::string::npos; })) << err();
    EXPECT_FALSE(waitExit(300ms)) << "still waiting for the key";
    ASSERT_EQ(::write(input.write, "k", 1), 1);
    EXPECT_EQ(waitExit(), 0);
    // Exact equality shows that the notice was written only once.
    EXPECT_EQ(err(), kNoticeOnEnd);
}

TEST_F(RunMode, StandInCollectorRunsWithTheWrittenConfiguration) {
    installStandInCollector();
    Pipe input;
    start(environment(kit(), data()), input.read);

    ASSERT_TRUE(outputShows("Everything is ready")) << out() << err();
    EXPECT_NE(out().find("configuration \"" + yamlPath().string() + "\""), std::string::npos);
    EXPECT_NE(out().find("Pipeline \"logs\" started: receivers [zrlogs], exporters [file/logs]"),
              std::string::npos)
        << out();
    ASSERT_EQ(::write(input.write, "k", 1), 1);
    EXPECT_EQ(waitExit(), 0);
    EXPECT_EQ(err(), "");
    EXPECT_TRUE(noCollectorLeft());
}

TEST_F(RunMode, ClosedOutputDoesNotLeaveTheCollectorRunning) {
    installCollectorScript(kSleeperCollector);
    Pipe input;
    Pipe output;
    // With its read end closed, the program's standard output has no reader.
    output.closeRead();
    start(environment(kit(), data()), input.read, output.write);

    // The args file appears only once the collector has started, so the key comes after that.
    ASSERT_TRUE(eventually([&] { return fs::exists(collector().string() + ".args"); }));
    ASSERT_EQ(::write(input.write, "k", 1), 1);
    EXPECT_EQ(waitExit(), 0);
    EXPECT_TRUE(noCollectorLeft());
}

TEST_F(RunMode, FailuresBeforeTheStartShowMessageAndUsageAndKeepTheFiles) {
    struct Case {
        std::optional<fs::path> zrb;
        std::string message;
    };
    // The kit folder holds no collector.
    const std::vector<Case> cases = {{std::nullopt, "no ZRB environment variable set"},
                                     {kit(), "CreateProcess failed"}};
    // The first case has no ZRB; the second points ZRB at the kit, where no collector is
    // installed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Removing the data folder each time shows that the files were written anew before the
        // start failed.
        fs::remove_all(data());
        Pipe input;
        start(environment(c.zrb, data()), input.read);
        EXPECT_EQ(waitExit(), 255);
        // The message's own two line breaks plus the usage text's leading one make the three
        // before Usage.
        EXPECT_TRUE(out().starts_with(c.message + "\n\n\nUsage: signetactl [mode]")) << out();
        EXPECT_EQ(out().find("press any key"), std::string::npos);
        EXPECT_TRUE(fs::exists(yamlPath()));
        EXPECT_TRUE(fs::exists(jsonPath()));
    }
}
