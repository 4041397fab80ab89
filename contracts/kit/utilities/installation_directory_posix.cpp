// POSIX: the library's own file comes from the dynamic loader.
#include <dlfcn.h>

#include <cstdlib>

#include "installation_directory.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

std::filesystem::path installationDirectory() {
    // An empty ZRB falls through to the loader lookup, the same as an unset one.
    if (const char* zrb = std::getenv("ZRB"); zrb != nullptr && *zrb != '\0') {
        return std::filesystem::path(zrb);
    }
    Dl_info info{};
    // dladdr on this function's own address names the shared object that contains it, so the
    // result follows wherever the library was loaded from.
    if (dladdr(reinterpret_cast<void*>(&installationDirectory), &info) == 0 ||
        info.dli_fname == nullptr) {
        throw zrbBase::runtime_error("cannot determine the kit's installation directory");
    }
    // weakly_canonical resolves symbolic links, so the folder check sees the real location.
    std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::path(info.dli_fname)).parent_path();
    if (folder.filename() == "Applications") {
        folder = folder.parent_path();
    }
    return folder;
}

}  // namespace Contracts::Kit
