#include "script_workspace.h"

#include <atomic>
#include <sstream>
#include <string>

namespace Quillbay::Test {

namespace {

constexpr std::string_view kScriptHead = R"(import zrb
from typing import List, Optional, Tuple


class ZrbVisionScript:
)";

constexpr std::string_view kScriptMethods = R"(    def __init__(self):
        pass

    def open_device(self) -> zrb.GenICamDevice:
        discovery = zrb.DeviceFactory.discover_from_root(
            zrb.DiscoverFlags.IgnoreVins | zrb.DiscoverFlags.IncludeMockTL)
        return zrb.DeviceFactory.open(discovery[0].access_token, zrb.AcquisitionStack.GenTL)

    def open_stream(self, device: zrb.GenICamDevice) -> zrb.ImageStream:
        stream = device.stream(zrb.ImageStream)
        stream.register_managed_flow_set_pool(6)
        return stream

    def process(self, image: zrb.Image) -> Tuple[zrb.Image, List[Tuple[zrb.Point2D, str, Optional[zrb.RectLT]]]]:
)";

std::string Indented(std::string_view lines, std::string_view indent) {
    std::istringstream input{std::string(lines)};
    std::string result;
    for (std::string line; std::getline(input, line);) {
        result.append(indent).append(line).append("\n");
    }
    return result;
}

}  // namespace

ScriptWorkspace::ScriptWorkspace(const MockCameraSpec& camera) {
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
    for (int image = 0; image < 3 && !pattern; ++image) {
        workspace_.writePgm("images/image" + std::to_string(image) + ".pgm", kWidth, kHeight,
                            image * 100);
    }
}

std::filesystem::path ScriptWorkspace::WriteScript(std::string_view processBody,
                                                   std::string_view classLines) const {
    static std::atomic<int> scripts{0};
    const std::filesystem::path file =
        folder() / ("vision_script_" + std::to_string(++scripts) + ".py");
    std::string text(kScriptHead);
    text += kScriptMethods;
    text += Indented(processBody, "        ");
    text += "\n";
    text += Indented(classLines, "    ");
    workspace_.write(file.filename(), text);
    return file;
}

}  // namespace Quillbay::Test
