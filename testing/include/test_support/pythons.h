// The Pythons installed through pyenv, found the way pyenv itself finds
// them: the root from PYENV_ROOT, else from `pyenv root`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct InstalledPython {
    int major = 0;
    int minor = 0;
    int micro = 0;
    std::filesystem::path folder;       // <root>/versions/<major.minor.micro>
    std::filesystem::path interpreter;  // its bin/python<major.minor>

    std::string version() const;       // "3.12.1"
    std::string minorVersion() const;  // "3.12"
};

// Empty when pyenv is not installed.
std::filesystem::path pyenvRoot();

// Every CPython <major.minor.micro> below the root's "versions" folder
// whose interpreter is there, in ascending version order.
std::vector<InstalledPython> pyenvPythons();

// The newest installed micro version of "3.N"; nothing when none is there.
std::optional<InstalledPython> newestPyenvPython(const std::string& minorVersion);

// The version pyenv activates globally (first line of <root>/version);
// empty when none is set.
std::string activePyenvVersion();

}  // namespace TestSupport
