#include "kit_object.h"

#include <algorithm>
#include <string>

namespace zrkit {

ZRBTypeId typeId(const char* name) {
    return ZRBRegisterType(name);
}

void InterfaceList::add(const char* name, void* object) {
    if (size_ < items_.size()) {
        items_[size_++] = ZRB::InterfaceEntry{typeId(name), object};
    }
}

int32_t KitObject::GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) {
    if (count == nullptr) {
        return ZRB_E_INVALIDARG;
    }
    InterfaceList list;
    listInterfaces(list);
    if (entries == nullptr) {
        *count = list.size();
        return ZRB_OK;
    }
    const std::size_t copied = std::min(*count, list.size());
    std::copy_n(list.data(), copied, entries);
    *count = copied;
    return ZRB_OK;
}

ZRBHandle makeHandle(std::unique_ptr<KitObject> object) {
    void* block = nullptr;
    ZRBHandle handle = ZRBAllocateObject(1, &block);
    if (handle == nullptr) {
        throw zrbBase::bad_alloc();
    }
    if (ZRBAttachObject(handle, static_cast<ZRB::IDisposableType*>(object.get())) < 0) {
        ZRBReleaseReference(handle);
        throw zrbBase::runtime_error("cannot attach object to handle");
    }
    object.release();  // owned by the handle now, disposed at its last release
    return handle;
}

LookupResult lookupInterface(ZRBHandle handle, const char* interfaceName, void** object) {
    *object = nullptr;
    if (handle == nullptr) {
        return LookupResult::NullHandle;
    }
    if (ZRBAddReference(handle) < 0) {
        return LookupResult::UnknownHandle;
    }
    void* found = nullptr;
    if (ZRBQueryInterface(handle, typeId(interfaceName), &found) < 0 || found == nullptr) {
        ZRBReleaseReference(handle);
        return LookupResult::NoInterface;
    }
    *object = found;
    return LookupResult::Found;
}

void throwLookupFailure(LookupResult result, const char* what) {
    switch (result) {
        case LookupResult::NullHandle:
            throw zrbBase::argument_null(std::string(what) + " handle must not be null");
        case LookupResult::UnknownHandle:
            throw zrbBase::handle_error(std::string("invalid ") + what + " handle");
        default:
            throw zrbBase::invalid_argument(std::string("handle is no ") + what);
    }
}

}  // namespace zrkit
