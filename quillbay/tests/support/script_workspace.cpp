/*
 * Builds a mock camera workspace and writes vision scripts into it from the project's template.
 * The constructor writes ZRMockTL.json describing one device with one stream. That stream either
 * generates a Mono8 pattern of the given size or reads three PGM images from ./images. A script is
 * the template up to its process line, then the given body indented into that method, then extra
 * lines indented at class level.
 */
#include "script_workspace.h"

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <string>

#include "test_support/files.h"

namespace Quillbay::Test {

namespace {

// The template a new workspace gets, up to the line that opens process.
const std::string& TemplateHead() {
    static const std::string head = [] {
        const std::string text = TestSupport::readFile(QUILLBAY_TEMPLATE_SCRIPT);
        // The four-space indent finds process as a method of the class; a template without it
        // makes every script write throw.
        const std::size_t process = text.find("    def process(");
        if (process == std::string::npos) {
            throw std::runtime_error("no process method in " QUILLBAY_TEMPLATE_SCRIPT);
        }
        // The head ends after the newline of the def line, so the body that follows starts the
        // method's first line.
        return text.substr(0, text.find('\n', process) + 1);
    }();
    return head;
}

std::string Indented(std::string_view lines, std::string_view indent) {
    std::istringstream input{std::string(lines)};
    std::string result;
    // Every line gets the indent and a newline, including a last line without one; empty input
    // gives an empty string.
    for (std::string line; std::getline(input, line);) {
        result.append(indent).append(line).append("\n");
    }
    return result;
}

}  // namespace

ScriptWorkspace::ScriptWorkspace(const MockCameraSpec& camera) {
    // A pattern needs both sizes above zero; otherwise the stream reads images from the folder.
    const bool pattern = camera.patternWidth > 0 && camera.patternHeight > 0;
    std::ostringstream description;
    description << R"({ "ID": "ZRMockTL.cti", "Interfaces": [ { "ID": "MyInterface0", "Devices": [)"
                << R"( { "ID": "MyDevice0", "SerialNumber": "12345", "Model": "Mock Camera",)"
                << R"( "AcquisitionFrameRate": )" << camera.framesPerSecond << ",";
    if (pattern) {
        description << R"( "Width": )" << camera.patternWidth << R"(, "Height": )"
                    << camera.patternHeight << R"(, "PixelFormat": "Mono8",)"
                    << R"( "Streams": [ { "ID": "MyStream0" } ] })";
    } else {
        description
            << R"( "Streams": [ { "ID": "MyStream0", "ImageDirectoryPath": "./images" } ] })";
    }
    description << " ] } ] }";
    workspace_.write("ZRMockTL.json", description.str());
    // Images are written only without a pattern: three of kWidth by kHeight, with 0, 100 and 200
    // as the last argument.
    for (int image = 0; image < 3 && !pattern; ++image) {
        workspace_.writePgm("images/image" + std::to_string(image) + ".pgm", kWidth, kHeight,
                            image * 100);
    }
}

std::filesystem::path ScriptWorkspace::WriteScript(std::string_view processBody,
                                                   std::string_view classLines) const {
    // The counter is shared by all workspaces and threads, so each call gets a new name such as
    // vision_script_1.py, even across workspaces.
    static std::atomic<int> scripts{0};
    return WriteScriptNamed("vision_script_" + std::to_string(++scripts) + ".py", processBody,
                            classLines);
}

std::filesystem::path ScriptWorkspace::WriteScriptNamed(std::string_view fileName,
                                                        std::string_view processBody,
                                                        std::string_view classLines) const {
    std::string text = TemplateHead();
    text += Indented(processBody, "        ");
    // A blank line separates the process body from the class-level lines.
    text += "\n";
    text += Indented(classLines, "    ");
    workspace_.write(std::string(fileName), text);
    // The returned path is absolute only if folder() is, and it names the file just written.
    return folder() / fileName;
}

}  // namespace Quillbay::Test
