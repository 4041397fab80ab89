/*
 * Turns interface names into registered type ids, copies an object's interface list out to
 * callers, and turns failed handle lookups into the kit's exceptions. GetInterfaces has the
 * derived class fill a fresh list on every call, so nothing is cached between calls.
 */
#include "kit_object.h"

#include <algorithm>
#include <string>

#include "zrbBase/exception.h"

namespace Contracts::Kit {

ZRBTypeId typeId(const char* name) {
    return ZRBRegisterType(name);
}

void InterfaceList::add(const char* name, void* object) {
    // Entries beyond the fixed array's capacity are dropped without error.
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
    // A caller buffer smaller than the list gets only the leading entries and no error; e.g. room
    // for 1 with 3 offered copies 1 and sets *count to 1.
    const std::size_t copied = std::min(*count, list.size());
    std::copy_n(list.data(), copied, entries);
    *count = copied;
    return ZRB_OK;
}

zrbBase::Handle shareHandle(ZRBHandle handle, const char* what) {
    zrbBase::Handle shared = zrbBase::Handle::share(handle);
    if (!shared) {
        throw zrbBase::handle_error(std::string(what) + " handle lost");
    }
    return shared;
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

}  // namespace Contracts::Kit
