/*
 * Backs the declarations of published_object.h and recorded_error.h: the raisers that attachNew
 * calls when no block is had or attaching fails, the lookup that turns a raw handle into a held
 * reference, and the read of the calling thread's error store by the two-call pattern.
 */
#include <string>
#include <utility>

#include "zrbBase/exception.h"
#include "zrbBase/published_object.h"
#include "zrbBase/recorded_error.h"
#include "zrbBase/two_call.h"

namespace zrbBase {

namespace detail {

void throwNoBlock() {
    throw bad_alloc();
}

void throwAttachFailure(int32_t status) {
    if (status == ZRB_E_INVALIDARG) {
        throw invalid_argument("Interface in ptr present this container");
    }
    if (status == ZRB_E_OUTOFMEMORY) {
        throw bad_alloc();
    }
    throw runtime_error("");
}

}  // namespace detail

// Both out values are cleared first, so every early return leaves them empty.
LookupResult lookUpInterface(ZRBHandle handle, ZRBTypeId type, Handle& reference, void** object) {
    *object = nullptr;
    reference.reset();
    if (handle == nullptr) {
        return LookupResult::NullHandle;
    }
    // A reference is taken before the query, so the object cannot be disposed between finding it
    // and using it; on any failure below, held lets it go again.
    Handle held = Handle::share(handle);
    if (!held) {
        return LookupResult::UnknownHandle;
    }
    void* found = nullptr;
    if (ZRBQueryInterface(handle, type, &found) < 0 || found == nullptr) {
        return LookupResult::NoInterface;
    }
    reference = std::move(held);
    *object = found;
    return LookupResult::Found;
}

RecordedError readRecordedError() {
    RecordedError error;
    auto text = readTwoCall<char>([&](char* buffer, std::size_t* size) {
        return ZRBReadError(&error.code, buffer, size) == ZRB_OK;
    });
    if (text) {
        error.text = std::move(*text);
    }
    return error;
}

}  // namespace zrbBase
