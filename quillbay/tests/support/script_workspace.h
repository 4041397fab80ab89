// A workspace as the script lab uses one, made the current folder while the
// object lives: the mock camera's description with one device "MyDevice0"
// showing three 32 x 24 grey image files (or a test pattern), and vision
// scripts written from the template a new workspace gets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "kit_test/mock_workspace.h"

namespace Quillbay::Test {

struct MockCameraSpec {
    double framesPerSecond = 200;  // 0: as fast as it can
    // When both are set: a Mono8 test pattern of that size instead of the
    // image files.
    int patternWidth = 0;
    int patternHeight = 0;
};

class ScriptWorkspace {
public:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 24;
    static constexpr uint64_t kImageBytes = kWidth * kHeight;
    // The camera that never delivers while a test runs: its first image is
    // due ten seconds after a start.
    static constexpr double kSlowCamera = 0.1;

    explicit ScriptWorkspace(const MockCameraSpec& camera = {});

    const std::filesystem::path& folder() const { return workspace_.folder(); }

    // A script of a module name no other script of this process has: the
    // template's open_device and open_stream, process with the given body
    // (statements, one per line, run with self and image), and the given
    // lines at the end of the class body (attributes, methods that replace
    // the template's).
    std::filesystem::path WriteScript(std::string_view processBody = "return image, []",
                                      std::string_view classLines = "demo = False") const;
    // The same under a name of the caller's.
    std::filesystem::path WriteScriptNamed(std::string_view fileName, std::string_view processBody,
                                           std::string_view classLines = "demo = False") const;

private:
    Contracts::Kit::Test::MockWorkspace workspace_;
};

}  // namespace Quillbay::Test
