// Python objects as the extension module hands them out: opaque kit
// handles, each held by one reference that goes back through the image
// library's release when the holder goes.
#pragma once

#include <utility>

#include "zrb/kit_handle.h"

namespace Zrb::PyScript {

class Object {
public:
    Object() = default;
    // Takes the reference over.
    explicit Object(KitHandle handle) noexcept : handle_(std::move(handle)) {}

    void* Handle() const noexcept { return handle_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(handle_); }

private:
    KitHandle handle_;
};

// The interpreter's namespace that imports and look-ups run in.
class Context : public Object {
public:
    using Object::Object;
};

}  // namespace Zrb::PyScript
