// Turns an extension entry's result into the kit's error family.
#pragma once

#include <cstdint>
#include <string>

namespace Zrb::PyScript {

// The text the extension recorded in the base library's error store, or
// "Unknown error" when the store cannot be read or holds no text.
std::string recordedErrorText();

// Raises the error family member for a negative result, carrying the
// result itself as its code and the recorded text.
[[noreturn]] void throwExtensionFailure(int32_t result);

// Positive results count as success and are not passed on.
inline void checkExtensionResult(int32_t result) {
    if (result < 0) {
        throwExtensionFailure(result);
    }
}

}  // namespace Zrb::PyScript
