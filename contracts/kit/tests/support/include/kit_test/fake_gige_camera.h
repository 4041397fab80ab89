// Aravis's GigE Vision fake camera for one test: the program
// "arv-fake-gv-camera-0.8" listening on 127.0.0.1, which speaks the real
// protocol (GVCP and GVSP over UDP). Tests that start one run in a network
// namespace of their own that holds only loopback (zr_loopback_test), so
// that neither discovery's broadcasts nor the camera reach beyond the
// machine, and parallel tests do not see each other's cameras.
#pragma once

#include <memory>
#include <string>

#include "test_support/processes.h"

namespace Contracts::Kit::Test {

// Whether loopback is the only network interface here.
bool onlyLoopback();

class FakeGigECamera {
public:
    // Started and answering when constructed. lostPerThousand: stream
    // packets the camera drops and never resends.
    explicit FakeGigECamera(int lostPerThousand = 0);

    // What discovery reports for it.
    static constexpr const char* kSerial = "GV01";
    static constexpr const char* kAccessToken = "Aravis::GigEVision::Aravis-Fake-GV01";

    // Ends the camera at once, as a pulled cable or a switched-off camera.
    void switchOff();

private:
    std::unique_ptr<TestSupport::ChildProcess> process_;
};

}  // namespace Contracts::Kit::Test
