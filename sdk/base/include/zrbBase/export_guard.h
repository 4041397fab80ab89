// The one conversion of an exception into an export's result code. Every
// exported function of the kit's libraries runs its body through guarded().
#pragma once

#include <cstdint>
#include <utility>

namespace zrbBase {

// Maps the exception in flight to its code, records code and text in the
// base library's error store, and returns what the export must return.
// Call only from inside a catch block.
int32_t reportCurrentException() noexcept;

// Records a code and text and returns what the export must return: the
// store's result when that is non-zero, else the code.
int32_t reportError(int32_t code, const char* text) noexcept;

// Runs body(); 0 when it returns normally, else reportCurrentException().
template <class Body>
int32_t guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return 0;
    } catch (...) {
        return reportCurrentException();
    }
}

}  // namespace zrbBase
