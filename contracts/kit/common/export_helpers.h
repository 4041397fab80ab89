// How the kit's C entries turn exceptions into their documented results:
// a status (0 / negative code), a bool (non-zero / 0) or a value with a
// fallback. In each case the error's code and text go to the error store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zrbBase/exception.h"
#include "zrbBase/export_guard.h"

namespace Contracts::Kit {

template <class Body>
int32_t statusCall(Body&& body) noexcept {
    return zrbBase::guarded(std::forward<Body>(body));
}

// The body returns true on success; false is passed through without a record.
template <class Body>
int32_t boolCall(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)() ? 1 : 0;
    } catch (...) {
        zrbBase::reportCurrentException();
        return 0;
    }
}

template <class T, class Body>
T valueCall(T fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        zrbBase::reportCurrentException();
        return fallback;
    }
}

// Throws "<name> must not be null".
template <class T>
void requireOut(T* pointer, const char* name) {
    if (pointer == nullptr) {
        throw zrbBase::argument_null(std::string(name) + " must not be null");
    }
}

// A text argument that must be there, as requireOut() checks it.
inline std::string requireText(const char* text, const char* name) {
    requireOut(text, name);
    return text;
}

}  // namespace Contracts::Kit
