// The common shape of every kit object: one heap object attached to a
// ZRBase handle, found again through the handle's interface list by type
// name. Objects travel between the kit's libraries, which each hold their
// own copy of this code, so lookups go by registered name, never by RTTI.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"
#include "zrbBase/exception.h"

namespace zrkit {

// Interface names shared by all kit libraries.
inline constexpr const char* kImageInterface = "ZRKit.Image";
inline constexpr const char* kCompositeInterface = "ZRKit.Composite";
inline constexpr const char* kNodeMapHostInterface = "ZRKit.NodeMapHost";
inline constexpr const char* kNodeMapInterface = "ZRKit.NodeMap";
inline constexpr const char* kNodeInterface = "ZRKit.Node";
inline constexpr const char* kDeviceInterface = "ZRKit.Device";
inline constexpr const char* kStreamInterface = "ZRKit.Stream";
inline constexpr const char* kEngineInterface = "ZRKit.Engine";

ZRBTypeId typeId(const char* name);

class InterfaceList {
public:
    void add(const char* name, void* object);
    std::size_t size() const { return size_; }
    const ZRB::InterfaceEntry* data() const { return items_.data(); }

private:
    std::array<ZRB::InterfaceEntry, 8> items_{};
    std::size_t size_ = 0;
};

class KitObject : public ZRB::IDisposableType {
public:
    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) final;

protected:
    virtual void listInterfaces(InterfaceList& list) = 0;
};

// Hands the object to a new handle holding one reference.
ZRBHandle makeHandle(std::unique_ptr<KitObject> object);

template <class T>
ZRBHandle makeHandle(std::unique_ptr<T> object) {
    return makeHandle(std::unique_ptr<KitObject>(std::move(object)));
}

// A counted reference to the object behind a handle, held for the duration
// of a call so that another thread's release cannot dispose it meanwhile.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(ZRBHandle handle, T* object) : handle_(handle), object_(object) {}
    Ref(Ref&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    ZRBHandle handle() const { return handle_; }

private:
    void reset() {
        if (handle_ != nullptr) {
            ZRBReleaseReference(handle_);
        }
        handle_ = nullptr;
        object_ = nullptr;
    }

    ZRBHandle handle_ = nullptr;
    T* object_ = nullptr;
};

enum class LookupResult { Found, NullHandle, UnknownHandle, NoInterface };

// Takes a reference and looks up an interface; on anything but Found no
// reference is kept and *object stays null.
LookupResult lookupInterface(ZRBHandle handle, const char* interfaceName, void** object);

template <class T>
Ref<T> tryLookup(ZRBHandle handle, const char* interfaceName, LookupResult* result = nullptr) {
    void* object = nullptr;
    const LookupResult r = lookupInterface(handle, interfaceName, &object);
    if (result != nullptr) {
        *result = r;
    }
    return r == LookupResult::Found ? Ref<T>(handle, static_cast<T*>(object)) : Ref<T>();
}

[[noreturn]] void throwLookupFailure(LookupResult result, const char* what);

// Looks up an interface or throws: "<what> handle must not be null",
// "invalid <what> handle" (unknown handle), "handle is no <what>".
template <class T>
Ref<T> lookup(ZRBHandle handle, const char* interfaceName, const char* what) {
    LookupResult result{};
    Ref<T> ref = tryLookup<T>(handle, interfaceName, &result);
    if (!ref) {
        throwLookupFailure(result, what);
    }
    return ref;
}

}  // namespace zrkit
