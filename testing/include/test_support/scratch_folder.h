// A fresh folder of its own for one test, fixture or fuzz run, removed with
// everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

class ScratchFolder {
public:
    enum class Storage { Temporary, Memory };

    // A folder "<prefix>-XXXXXX" in the system's temporary folder, or in
    // memory-backed storage where there is one (for fuzz runs that write on
    // every input). Throws std::runtime_error naming the cause when no
    // folder can be made.
    explicit ScratchFolder(const std::string& prefix = "zr-test",
                           Storage storage = Storage::Temporary);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

// Makes a folder the current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace TestSupport
