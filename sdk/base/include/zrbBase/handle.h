// One counted reference to a kit object, given back when the holder goes.
// Every module keeps the kit handles it owns in one of these.
#pragma once

#include <utility>

#include "ZRBase.h"

namespace zrbBase {

// How a holder shares and releases a reference. The base library's own
// operations by default; a module bound to another kit library's share and
// release (the image library's, for instance) supplies its own.
struct BaseLibraryReferences {
    static bool share(ZRBHandle handle) noexcept { return ZRBAddReference(handle) >= 0; }
    static void release(ZRBHandle handle) noexcept { ZRBReleaseReference(handle); }
};

template <class References>
class BasicHandle {
public:
    BasicHandle() = default;
    // Takes over a reference the caller owns.
    explicit BasicHandle(ZRBHandle owned) noexcept : handle_(owned) {}
    // A reference of its own to a handle somebody else holds; empty when the
    // handle is null or the library refuses the new reference.
    static BasicHandle share(ZRBHandle handle) noexcept {
        return BasicHandle(handle != nullptr && References::share(handle) ? handle : nullptr);
    }

    BasicHandle(BasicHandle&& other) noexcept : handle_(other.release()) {}
    BasicHandle& operator=(BasicHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;
    ~BasicHandle() { reset(); }

    ZRBHandle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

    // Hands the reference to the caller.
    ZRBHandle release() noexcept { return std::exchange(handle_, nullptr); }

    void reset(ZRBHandle owned = nullptr) noexcept {
        if (ZRBHandle old = std::exchange(handle_, owned); old != nullptr) {
            References::release(old);
        }
    }

    // For an out parameter that receives an owned reference: what was held
    // is released first.
    ZRBHandle* out() noexcept {
        reset();
        return &handle_;
    }

private:
    ZRBHandle handle_ = nullptr;
};

using Handle = BasicHandle<BaseLibraryReferences>;

}  // namespace zrbBase
