/*
 * Finds CPythons installed through pyenv. pyenvRoot takes a non-empty PYENV_ROOT, else the output
 * of `pyenv root`; an empty path means no pyenv and makes the other functions return nothing.
 * pyenvPythons keeps folders under root/versions named by three dot-separated numbers that have an
 * interpreter, sorted by version number; newestPyenvPython relies on that order, and
 * activePyenvVersion reads the global version file.
 */
#include "test_support/pythons.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <tuple>

#include "test_support/files.h"

namespace fs = std::filesystem;

namespace TestSupport {

std::string InstalledPython::version() const {
    return minorVersion() + "." + std::to_string(micro);
}

std::string InstalledPython::minorVersion() const {
    return std::to_string(major) + "." + std::to_string(minor);
}

fs::path pyenvRoot() {
    if (const char* root = std::getenv("PYENV_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    // stderr is discarded, so a missing pyenv yields empty output and thus an empty path.
    std::string root = commandOutput("pyenv root 2>/dev/null");
    // Trailing line ends are stripped so the output can be used as a path.
    while (!root.empty() && (root.back() == '\n' || root.back() == '\r')) {
        root.pop_back();
    }
    return root;
}

std::vector<InstalledPython> pyenvPythons() {
    std::vector<InstalledPython> pythons;
    const fs::path root = pyenvRoot();
    if (root.empty()) {
        return pythons;
    }
    // regex_match needs the whole name to match: "3.12.1" qualifies, "3.13-dev" does not.
    static const std::regex versionName(R"((\d+)\.(\d+)\.(\d+))");
    std::error_code error;
    // A missing versions folder gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(root / "versions", error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, versionName)) {
            continue;
        }
        InstalledPython python;
        python.major = std::stoi(match[1]);
        python.minor = std::stoi(match[2]);
        python.micro = std::stoi(match[3]);
        python.folder = entry.path();
        // For 3.12.1 this is <folder>/bin/python3.12; folders without it are left out.
        python.interpreter = python.folder / "bin" / ("python" + python.minorVersion());
        if (fs::exists(python.interpreter, error)) {
            pythons.push_back(std::move(python));
        }
    }
    // Numeric comparison orders 3.9.18 before 3.10.2, which string order would reverse.
    std::sort(pythons.begin(), pythons.end(), [](const auto& a, const auto& b) {
        return std::tie(a.major, a.minor, a.micro) < std::tie(b.major, b.minor, b.micro);
    });
    return pythons;
}

std::optional<InstalledPython> newestPyenvPython(const std::string& minorVersion) {
    std::optional<InstalledPython> newest;
    // The list is ascending, so the last match is the newest: with 3.12.1 and 3.12.4, 3.12.4 is
    // returned.
    for (auto& python : pyenvPythons()) {
        if (python.minorVersion() == minorVersion) {
            newest = std::move(python);
        }
    }
    return newest;
}

std::string activePyenvVersion() {
    const fs::path root = pyenvRoot();
    if (root.empty()) {
        return {};
    }
    std::ifstream in(root / "version");
    std::string line;
    std::getline(in, line);
    // Carriage returns, spaces and tabs are removed anywhere in the line; a missing file leaves
    // the line empty.
    std::erase_if(line, [](char c) { return c == '\r' || c == ' ' || c == '\t'; });
    return line;
}

}  // namespace TestSupport
