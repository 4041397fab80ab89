// Helpers shared by the kit's test suites.
#pragma once

#include <string>

#include "ZRBase.h"

namespace kittest {

// The calling thread's last recorded error text.
inline std::string lastErrorText() {
    // Reads the error in two calls. The first call, with no buffer, only reports the size, and a
    // failed query or a zero size gives an empty string. The filled size counts a trailing null,
    // which the resize drops, so a size of 4 gives 3 characters.
    int32_t code = 0;
    size_t size = 0;
    if (ZRBReadError(&code, nullptr, &size) != 0 || size == 0) {
        return {};
    }
    std::string text(size, '\0');
    ZRBReadError(&code, text.data(), &size);
    text.resize(size - 1);
    return text;
}

// Only the code is read, through the same size query. If that call fails, the code stays 0.
inline int32_t lastErrorCode() {
    int32_t code = 0;
    size_t size = 0;
    ZRBReadError(&code, nullptr, &size);
    return code;
}

// Releases a kit handle at scope exit.
class Handle {
public:
    Handle() = default;
    explicit Handle(void* handle) : handle_(handle) {}
    // A move hands over the handle and nulls the source, so only one Handle releases it.
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    ~Handle() { reset(); }
    void* get() const { return handle_; }
    // Lets a C call store a new handle here. Whatever was held is overwritten rather than
    // released, so use it on an empty Handle.
    void** out() { return &handle_; }

private:
    void reset() {
        if (handle_ != nullptr) {
            ZRBReleaseReference(handle_);
        }
        handle_ = nullptr;
    }

    void* handle_ = nullptr;
};

}  // namespace kittest
