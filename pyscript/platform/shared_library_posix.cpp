/*
 * Implements SharedLibrary over dlopen, binding all symbols at once. A failed dlopen returns null,
 * which gives an empty object. Moves hand the handle over and leave the source null, so only one
 * object ever calls dlclose on it.
 */
#include <dlfcn.h>

#include <utility>

#include "shared_library.h"

namespace Zrb::PyScript {

SharedLibrary::~SharedLibrary() {
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this check, a self-move would close the handle and then take back the null it had
    // just stored.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedLibrary SharedLibrary::open(const std::string& file, bool global) {
    return SharedLibrary(dlopen(file.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL)));
}

void* SharedLibrary::symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void SharedLibrary::close() noexcept {
    if (handle_ != nullptr) {
        dlclose(std::exchange(handle_, nullptr));
    }
}

}  // namespace Zrb::PyScript
