// The process's extra search folder for runtime libraries (the folder of the
// active pyenv version) and loading a library by name through it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared_library.h"

namespace Zrb::PyScript {

// Makes `folder` the first place searched by loadLibraryByName. False when
// the folder cannot be used. Process-wide; the last caller wins.
bool setLibrarySearchDirectory(const std::filesystem::path& folder);

// The folder set last, empty when none was set.
std::filesystem::path librarySearchDirectory();

// Loads the first of `names` found, trying each name in the search folder
// and its "lib" sub-folder, then through the system's normal search.
// Symbols are made global. An empty object when none loads.
SharedLibrary loadLibraryByName(const std::vector<std::string>& names);

}  // namespace Zrb::PyScript
