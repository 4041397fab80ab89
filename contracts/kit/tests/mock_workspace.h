// A fresh temporary folder made the current folder for one test, with
// helpers that write the mock layer's description and image files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kittest {

class MockWorkspace {
public:
    MockWorkspace() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrkit-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::filesystem::current_path(folder_);
    }
    MockWorkspace(const MockWorkspace&) = delete;
    MockWorkspace& operator=(const MockWorkspace&) = delete;
    ~MockWorkspace() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& folder() const { return folder_; }

    void write(const std::filesystem::path& relative, const std::string& content) const {
        const auto path = folder_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // A binary PGM (one plane, 8 bit) whose sample (x, y) is first + x + y * width.
    void writePgm(const std::filesystem::path& relative, int width, int height, int first) const {
        std::string content =
            "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                content += static_cast<char>((first + x + y * width) & 0xFF);
            }
        }
        write(relative, content);
    }

    // A binary PPM (three planes) whose pixel (x, y) is (r, g, b).
    void writePpm(const std::filesystem::path& relative, int width, int height, uint8_t r,
                  uint8_t g, uint8_t b) const {
        std::string content =
            "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int i = 0; i < width * height; ++i) {
            content += static_cast<char>(r);
            content += static_cast<char>(g);
            content += static_cast<char>(b);
        }
        write(relative, content);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The workspace description the script lab writes for new workspaces.
// clang-format off
inline const char* kWorkspaceMockConfig = R"json({
  "ID": "ZRMockTL.cti",
  "Interfaces": [ { "ID": "MyInterface0",
    "Devices": [ { "ID": "MyDevice0", "SerialNumber": "12345", "UserName": "MockDevice",
      "Model": "Mock Camera (Default)", "Version": "1.0",
      "Streams": [ { "ID": "MyStream0", "ImageDirectoryPath": "./images" } ] } ] } ]
})json";
// clang-format on

}  // namespace kittest
