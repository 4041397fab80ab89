#include "pyenv.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "platform/environment.h"
#include "platform/library_search.h"
#include "zrbBase/exception.h"

namespace Zrb::PyScript {

std::optional<std::string> pyenvRoot() {
    // An empty value counts as unset, as it does where setting a variable
    // to nothing removes it; it would otherwise name the working folder.
    std::optional<std::string> value = readEnvironmentVariable("PYENV_ROOT");
    if (!value || value->empty() || value->size() > maxExpandedLength) {
        return std::nullopt;
    }
    // Expand until the text no longer changes. Variables that refer to each
    // other in a circle never settle; they count as unresolvable.
    std::unordered_set<std::string> seen;
    for (;;) {
        std::optional<std::string> expanded = expandEnvironmentReferences(*value);
        if (!expanded) {
            return std::nullopt;
        }
        if (*expanded == *value) {
            return value->empty() ? std::nullopt : value;
        }
        if (!seen.insert(*value).second) {
            return std::nullopt;
        }
        value = std::move(expanded);
    }
}

std::filesystem::path activePyenvVersionFolder(const std::filesystem::path& root) {
    std::ifstream file(root / "version");
    if (!file.is_open()) {
        throw zrbBase::runtime_error("failed to open PYENV version file");
    }
    std::string version;
    if (!std::getline(file, version)) {
        throw zrbBase::runtime_error("failed to read active PYENV version");
    }
    std::erase_if(version, [](char c) { return c == '\r' || c == '\n'; });

    std::filesystem::path folder = root / "versions" / version;
    // A missing folder is the user's error; any other failure of the query is
    // raised by the file-system library itself.
    if (!std::filesystem::is_directory(std::filesystem::status(folder))) {
        throw zrbBase::runtime_error("active PYENV path does not exists or is not a directory");
    }
    return folder;
}

void activatePyenv() {
    const std::optional<std::string> root = pyenvRoot();
    if (!root) {
        return;
    }
    if (!setLibrarySearchDirectory(activePyenvVersionFolder(*root))) {
        throw zrbBase::runtime_error("failed to set dll directory");
    }
}

}  // namespace Zrb::PyScript
