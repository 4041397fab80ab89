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
#include "zrbBase/published_object.h"

namespace Contracts::Kit {

// Interface names shared by all kit libraries.
inline constexpr const char* kImageInterface = "ZRKit.Image";
inline constexpr const char* kCompositeInterface = "ZRKit.Composite";
inline constexpr const char* kNodeMapHostInterface = "ZRKit.NodeMapHost";
inline constexpr const char* kNodeMapInterface = "ZRKit.NodeMap";
inline constexpr const char* kNodeInterface = "ZRKit.Node";
inline constexpr const char* kDeviceInterface = "ZRKit.Device";
inline constexpr const char* kStreamInterface = "ZRKit.Stream";
inline constexpr const char* kEngineInterface = "ZRKit.Engine";

using zrbBase::LookupResult;
using zrbBase::ObjectRef;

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

// Disposed through the default slot, which deletes it.
class KitObject : public ZRB::IDisposableType {
public:
    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) final;

protected:
    virtual void listInterfaces(InterfaceList& list) = 0;
};

// Hands the object to a new handle; the holder gets its one reference.
template <class T>
zrbBase::Handle makeHandle(std::unique_ptr<T> object) {
    return zrbBase::publishOwned(std::unique_ptr<KitObject>(std::move(object))).handle;
}

// A reference of its own to a handle somebody holds; throws "<what> handle
// lost" when the base library refuses it.
zrbBase::Handle shareHandle(ZRBHandle handle, const char* what);

// On anything but Found the result is empty and holds no reference.
template <class T>
ObjectRef<T> tryLookup(ZRBHandle handle, const char* interfaceName,
                       LookupResult* result = nullptr) {
    return zrbBase::lookUp<T>(handle, typeId(interfaceName), result);
}

[[noreturn]] void throwLookupFailure(LookupResult result, const char* what);

// Looks up an interface or throws: "<what> handle must not be null",
// "invalid <what> handle" (unknown handle), "handle is no <what>".
template <class T>
ObjectRef<T> lookup(ZRBHandle handle, const char* interfaceName, const char* what) {
    LookupResult result{};
    ObjectRef<T> ref = tryLookup<T>(handle, interfaceName, &result);
    if (!ref) {
        throwLookupFailure(result, what);
    }
    return ref;
}

// For the "is it one?" questions: empty when a live handle does not offer
// the interface; a null or unknown handle is an error of an "object".
template <class T>
ObjectRef<T> lookupIfOffered(ZRBHandle handle, const char* interfaceName) {
    LookupResult result{};
    ObjectRef<T> ref = tryLookup<T>(handle, interfaceName, &result);
    if (result == LookupResult::NullHandle || result == LookupResult::UnknownHandle) {
        throwLookupFailure(result, "object");
    }
    return ref;
}

}  // namespace Contracts::Kit
