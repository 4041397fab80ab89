/*
 * ScratchFolder makes a uniquely named folder with mkdtemp, in /dev/shm for Memory storage when
 * that folder exists and in the system temporary folder otherwise, and removes it with all its
 * content on destruction. CurrentFolder changes the working folder and restores the previous one
 * when it goes.
 */
#include "test_support/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TestSupport {
namespace {

fs::path baseFolder(ScratchFolder::Storage storage) {
    std::error_code error;
    // Without /dev/shm, Memory storage falls back to the temporary folder.
    if (storage == ScratchFolder::Storage::Memory && fs::is_directory("/dev/shm", error)) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix, Storage storage) {
    const fs::path base = baseFolder(storage);
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in the buffer itself, so after success pattern holds
    // the created folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder in " + base.string() + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// The previous folder is recorded before the change; a folder that cannot be entered throws from
// the constructor.
CurrentFolder::CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

}  // namespace TestSupport
