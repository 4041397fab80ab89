// Publishing an object as a handle of the base library and finding it
// again. The base library owns the object from then on and disposes it
// through its dispose slot at the last release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"
#include "zrbBase/handle.h"

namespace zrbBase {

namespace detail {

// An object constructed inside the block the base library allocated for
// its handle: it answers one type identifier and is destroyed in place,
// since the block is not its to free.
template <class T>
class make_shared_t final : public T {
public:
    template <class... Args>
    make_shared_t(ZRBTypeId type, Args&&... args) : T(std::forward<Args>(args)...), type_(type) {}

    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) override {
        if (count == nullptr) {
            return ZRB_E_INVALIDARG;
        }
        if (entries == nullptr) {
            *count = 1;
            return ZRB_OK;
        }
        if (*count == 0) {
            return ZRB_E_INVALIDARG;
        }
        entries[0] = {type_, static_cast<T*>(this)};
        return ZRB_OK;
    }

    void Dispose() override { this->~make_shared_t(); }

    ~make_shared_t() override = default;

private:
    ZRBTypeId type_;
};

// Allocates a block of blockSize bytes, has construct(block) build the
// object that the handle will own (in the block or elsewhere) and attaches
// it. Throws bad_alloc when no block is had; when the attachment fails the
// object is disposed and the error raised ("Interface in ptr present this
// container" for a refused object).
template <class Construct>
Handle attachNew(std::size_t blockSize, Construct&& construct);

[[noreturn]] void throwAttachFailure(int32_t status);
[[noreturn]] void throwNoBlock();

template <class Construct>
Handle attachNew(std::size_t blockSize, Construct&& construct) {
    void* block = nullptr;
    Handle handle(ZRBAllocateObject(blockSize, &block));
    if (!handle || block == nullptr) {
        throwNoBlock();
    }
    ZRB::IDisposableType* object = std::forward<Construct>(construct)(block);
    if (const int32_t status = ZRBAttachObject(handle.get(), object); status < 0) {
        object->Dispose();
        throwAttachFailure(status);
    }
    return handle;
}

}  // namespace detail

template <class T>
struct Published {
    Handle handle;  // the one reference; release() it to hand it out
    T* object;      // valid while the handle is held
};

// T constructed in the handle's own block, answering `type`.
template <class T, class... Args>
Published<T> publish(ZRBTypeId type, Args&&... args) {
    using Object = detail::make_shared_t<T>;
    Object* object = nullptr;
    Handle handle = detail::attachNew(sizeof(Object), [&](void* block) {
        object = ::new (block) Object(type, std::forward<Args>(args)...);
        return static_cast<ZRB::IDisposableType*>(object);
    });
    return {std::move(handle), object};
}

// A heap object answering its own interface list, whose dispose slot
// deletes it: the handle takes it over, also when publishing fails.
template <class T>
Published<T> publishOwned(std::unique_ptr<T> object) {
    T* raw = object.get();
    Handle handle = detail::attachNew(
        1, [&](void*) { return static_cast<ZRB::IDisposableType*>(object.release()); });
    return {std::move(handle), raw};
}

enum class LookupResult { Found, NullHandle, UnknownHandle, NoInterface };

// A counted reference to the object behind a handle, held for the duration
// of a call so that another thread's release cannot dispose it meanwhile.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Handle handle, T* object) : handle_(std::move(handle)), object_(object) {}

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    ZRBHandle handle() const { return handle_.get(); }

private:
    Handle handle_;
    T* object_ = nullptr;
};

// Takes a reference and asks for the object answering `type`; on anything
// but Found no reference is kept and the result is empty.
LookupResult lookUpInterface(ZRBHandle handle, ZRBTypeId type, Handle& reference, void** object);

template <class T>
ObjectRef<T> lookUp(ZRBHandle handle, ZRBTypeId type, LookupResult* result = nullptr) {
    Handle reference;
    void* object = nullptr;
    const LookupResult found = lookUpInterface(handle, type, reference, &object);
    if (result != nullptr) {
        *result = found;
    }
    if (found != LookupResult::Found) {
        return {};
    }
    return ObjectRef<T>(std::move(reference), static_cast<T*>(object));
}

}  // namespace zrbBase
