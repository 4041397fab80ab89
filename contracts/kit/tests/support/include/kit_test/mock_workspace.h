// A scratch folder made the current folder for one test, where the mock
// camera looks for its description (ZRMockTL.json) at discovery, with
// writers of that description and of the image files its streams show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "test_support/scratch_folder.h"

namespace Contracts::Kit::Test {

// The description the script lab writes for new workspaces: one device
// "MyDevice0" whose stream "MyStream0" shows the files of "./images".
extern const std::string_view kWorkspaceMockConfig;

class MockWorkspace {
public:
    MockWorkspace();

    const std::filesystem::path& folder() const { return scratch_.path(); }

    // Writes a file below the folder, creating the folders on its way.
    void write(const std::filesystem::path& relative, std::string_view content) const;

    // A binary PGM (one plane, 8 bit) whose sample (x, y) is first + x + y * width.
    void writePgm(const std::filesystem::path& relative, int width, int height, int first) const;

    // A binary PPM (three planes) whose every pixel is (r, g, b).
    void writePpm(const std::filesystem::path& relative, int width, int height, uint8_t r,
                  uint8_t g, uint8_t b) const;

    // A PNG without compression (stored deflate blocks): grey (1 channel) or
    // RGB (3), 8 or 16 bits; samples given row by row, 16-bit ones big-endian
    // as PNG stores them.
    void writePng(const std::filesystem::path& relative, int width, int height, int channels,
                  int bits, const std::vector<uint8_t>& samples) const;

    // A 24-bit BMP (stored bottom-up, rows padded to 4 bytes) of one colour.
    void writeBmp(const std::filesystem::path& relative, int width, int height, uint8_t r,
                  uint8_t g, uint8_t b) const;

private:
    TestSupport::ScratchFolder scratch_;
    TestSupport::CurrentFolder current_;
};

}  // namespace Contracts::Kit::Test
