// Where the kit is installed, as the kit reports it.
#pragma once

#include <filesystem>

namespace Quillbay {

// The kit's error (code 0x80000001) as an exception when the kit cannot say.
std::filesystem::path InstallationDirectory();

// A folder of the Qt the kit ships: "plugins" or "qml" below its "qt".
std::filesystem::path QtFolder(const char* sub);

}  // namespace Quillbay
