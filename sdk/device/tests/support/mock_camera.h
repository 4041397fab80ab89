// The mock cameras the device suites open, in a scratch workspace that is
// the current folder while the object lives.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit_test/mock_workspace.h"
#include "zrb/kit_handle.h"

namespace Zrb::Test {

class MockCamera {
public:
    // Sides of the image files the streams show.
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 24;

    // Devices "Camera" (two streams: the image files at 100 images a second,
    // and the test pattern), "Legacy" (one legacy node map) and "Slow" (the
    // image files, the first one due ten seconds after a start).
    MockCamera();

    // The device of that ID, found by discovery and opened by its access
    // token, as the Python side does it.
    KitHandle OpenDevice(std::string_view id) const;

    // The driver's handle of a device's stream.
    static KitHandle StreamOf(ZRBHandle device, int32_t index = 0);

    // The first sample of the image file of an index (in delivery order);
    // sample (x, y) is that plus x + y * kWidth, modulo 256.
    static int FirstSample(int image);

private:
    Contracts::Kit::Test::MockWorkspace workspace_;
};

}  // namespace Zrb::Test
