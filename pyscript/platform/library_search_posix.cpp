/*
 * Keeps one process-wide folder, guarded by a mutex, where named shared libraries are looked for
 * before the loader's own search. setLibrarySearchDirectory stores a folder only when it is
 * non-empty, readable and enterable. loadLibraryByName tries each name first as folder/name and
 * then as folder/lib/name, using regular files only. It then falls back to the bare names and
 * returns the first library that opens, or an empty object.
 */
#include <unistd.h>

#include <mutex>

#include "library_search.h"

namespace Zrb::PyScript {

namespace {

std::mutex searchDirectoryMutex;
std::filesystem::path searchDirectory;

}  // namespace

bool setLibrarySearchDirectory(const std::filesystem::path& folder) {
    // dlopen needs to list and enter the folder.
    if (folder.empty() || access(folder.c_str(), R_OK | X_OK) != 0) {
        return false;
    }
    const std::lock_guard lock(searchDirectoryMutex);
    searchDirectory = folder;
    return true;
}

std::filesystem::path librarySearchDirectory() {
    const std::lock_guard lock(searchDirectoryMutex);
    return searchDirectory;
}

SharedLibrary loadLibraryByName(const std::vector<std::string>& names) {
    // The folder is copied under the lock by librarySearchDirectory, so the loading below runs
    // without holding the mutex.
    const std::filesystem::path folder = librarySearchDirectory();
    if (!folder.empty()) {
        for (const std::string& name : names) {
            for (const auto& candidate : {folder / name, folder / "lib" / name}) {
                std::error_code ignored;
                if (std::filesystem::is_regular_file(candidate, ignored)) {
                    if (SharedLibrary library = SharedLibrary::open(candidate.string(), true)) {
                        return library;
                    }
                }
            }
        }
    }
    for (const std::string& name : names) {
        if (SharedLibrary library = SharedLibrary::open(name, true)) {
            return library;
        }
    }
    return {};
}

}  // namespace Zrb::PyScript
