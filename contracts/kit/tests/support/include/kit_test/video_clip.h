// Short video files for the tests of pipeline streams, written by
// GStreamer itself: Motion JPEG in AVI of videotestsrc's moving ball, so
// that consecutive frames differ and each frame decodes the same every time.
#pragma once

#include <filesystem>

namespace Contracts::Kit::Test {

// Throws std::runtime_error with GStreamer's reason when it cannot.
void writeVideoClip(const std::filesystem::path& file, int frames, int width, int height);

}  // namespace Contracts::Kit::Test
