#pragma once

#include <filesystem>

namespace Contracts::Kit {

// The ZRB variable when set and not empty, else the folder holding the
// kit's libraries, or its parent when that folder is "Applications".
std::filesystem::path installationDirectory();

}  // namespace Contracts::Kit
