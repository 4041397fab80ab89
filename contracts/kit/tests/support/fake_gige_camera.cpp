#include "kit_test/fake_gige_camera.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace Contracts::Kit::Test {

namespace {

// Whether a UDP socket is bound to 127.0.0.1:3956, GigE Vision's control port.
bool controlPortBound() {
    // The table lists the UDP sockets of this network namespace. If it cannot be read, the loop
    // ends at once and the port counts as not bound.
    std::ifstream table("/proc/net/udp");
    std::string line;
    while (std::getline(table, line)) {
        if (line.find(" 0100007F:0F74 ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool onlyLoopback() {
    // /proc/self/net shows this process's network namespace (/sys/class/net
    // may show another's): two header lines, then one line per interface.
    std::ifstream table("/proc/self/net/dev");
    std::string line;
    int lines = 0;
    while (std::getline(table, line)) {
        // The part before ':' is the interface name padded with spaces. A line is accepted only
        // when "lo" begins at the name's first non-space character, so "  lo" passes while "
        // eth0" or "  wlo1" fails.
        if (++lines > 2 && line.substr(0, line.find(':')).find_first_not_of(' ') !=
                               line.substr(0, line.find(':')).rfind("lo")) {
            return false;
        }
    }
    // A table that cannot be read, or that lists no interface, gives false.
    return lines > 2;
}

FakeGigECamera::FakeGigECamera(int lostPerThousand) {
    if (!onlyLoopback()) {
        throw std::runtime_error(
            "the fake camera runs only where loopback is the only network interface");
    }
    std::vector<std::string> arguments{"-i", "127.0.0.1", "-s", kSerial};
    if (lostPerThousand > 0) {
        // "-r" is passed only for a positive rate, so 0 starts a camera that drops nothing.
        arguments.insert(arguments.end(), {"-r", std::to_string(lostPerThousand)});
    }
    process_ = std::make_unique<TestSupport::ChildProcess>("arv-fake-gv-camera-0.8", arguments);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!controlPortBound()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the fake camera did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FakeGigECamera::switchOff() {
    process_->end(SIGKILL);
}

}  // namespace Contracts::Kit::Test
