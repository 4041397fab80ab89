#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "module_folder.h"

namespace Zrb::PyScript {

namespace {

// The host executable, for code linked into a program rather than a library.
std::optional<std::string> executablePath() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

}  // namespace

std::optional<std::filesystem::path> ownModuleFolder() {
    Dl_info info{};
    std::optional<std::string> file;
    if (dladdr(reinterpret_cast<void*>(&ownModuleFolder), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        file = info.dli_fname;
    } else {
        file = executablePath();
    }
    if (!file) {
        return std::nullopt;
    }
    // The extension lies beside the real file, also when the library was
    // loaded through a link to it.
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(*file, error);
    if (error) {
        path = std::filesystem::absolute(*file, error);
        if (error) {
            return std::nullopt;
        }
    }
    std::string folder = path.parent_path().string();
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return std::filesystem::path(folder);
}

}  // namespace Zrb::PyScript
