/*
 * Test helpers for environment variables, temporary folders and whole-file text. `ScopedEnv` and
 * `ScratchDir` are scope guards: each undoes its change in its destructor and cannot be copied, so
 * the undo runs once. The file functions read and write in binary mode so line endings pass
 * through unchanged. `folderEntries` sorts the names because directory iteration order is
 * unspecified.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The earlier value is saved before `apply`, so the destructor can restore it, or unset
        // the variable if it did not exist.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "telemetry-test-XXXXXX").string();
        // `mkdtemp` replaces the X characters in the string's own buffer, so `pattern` ends up
        // holding the created folder's name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        // The error code is used so that cleanup in a destructor never throws.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string readText(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // A missing file gives an empty string, because the failed stream yields an iterator already
    // at its end.
    return {std::istreambuf_iterator<char>(stream), {}};
}

inline void writeText(const fs::path& file, const std::string& text) {
    // Creates the parent folders first, so tests can write into nested paths that do not exist
    // yet.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
