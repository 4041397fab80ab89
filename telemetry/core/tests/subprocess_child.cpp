// Child program for the SubProcess tests; the first argument picks a behaviour.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Flushes after each write so the parent sees output right away, not when the program exits.
void write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void sleepForever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// "fds=0,1,2 stdin=fifo group=own" for a well set-up child.
std::string describe() {
    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    // Skips the `.` entries and the descriptor of this directory listing itself, leaving only the
    // descriptors the child inherited.
    for (dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != ::dirfd(dir))
            fds.push_back(std::atoi(entry->d_name));
    }
    ::closedir(dir);
    std::string text = "fds=";
    for (std::size_t i = 0; i < fds.size(); ++i)
        text += (i > 0 ? "," : "") + std::to_string(fds[i]);
    struct stat in {};
    ::fstat(STDIN_FILENO, &in);
    // A pipe from the parent reports as a FIFO.
    text += S_ISFIFO(in.st_mode) ? " stdin=fifo" : " stdin=other";
    // The child leads its own group only if it was put in a new process group.
    text += ::getpgrp() == ::getpid() ? " group=own" : " group=parent";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "crlf") {
        // Mixes CRLF, a lone CR and a plain LF in one stream.
        write("one\r\ntwo\r\nthree\rfour\n");
    } else if (mode == "split-crlf") {
        // The second half waits until the parent has read the first one.
        write("a\r");
        // `argv[2]` names a file that the parent creates when it is ready for the rest, so the CR
        // and its LF arrive in separate reads.
        while (::access(argv[2], F_OK) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        write("\nb\r\n");
    } else if (mode == "exit") {
        write("bye\r\n");
        // The exit status comes from the second argument, after a line of output.
        return std::atoi(argv[2]);
    } else if (mode == "sleep") {
        sleepForever();
    } else if (mode == "ignore-term") {
        ::signal(SIGTERM, SIG_IGN);
        // Printed only after SIGTERM is ignored, so the parent knows when a signal will have no
        // effect.
        write("ready\n");
        sleepForever();
    } else if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            write("[" + std::string(argv[i]) + "]");
    } else if (mode == "describe") {
        write(describe());
    } else {
        // An unknown or missing mode exits with a distinct status.
        return 99;
    }
    return 0;
}
