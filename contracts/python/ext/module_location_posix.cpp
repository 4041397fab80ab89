/*
 * Finds the folder of the binary holding moduleFolder by passing this function's own address to
 * dladdr; empty on failure.
 */
#include "module_location.h"

#include <dlfcn.h>

#include <filesystem>

namespace Contracts::Python {

std::string moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return std::filesystem::absolute(info.dli_fname).parent_path().string();
}

}  // namespace Contracts::Python
