// The folder of the file this library was loaded from.
#pragma once

#include <filesystem>
#include <optional>

namespace Zrb::PyScript {

// Without trailing separators; nothing when the path cannot be found.
std::optional<std::filesystem::path> ownModuleFolder();

}  // namespace Zrb::PyScript
