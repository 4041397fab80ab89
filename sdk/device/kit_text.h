// Texts the kit hands out by its two-call pattern (size first, then the
// text into a buffer of that size), with the kit's error thrown when either
// call fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zrb/kit_error.h"
#include "zrbBase/two_call.h"

namespace Zrb {

struct KitTextFailures {
    const char* size = nullptr;  // message when asking the size fails; null: the kit's text
    const char* text = nullptr;  // message when reading the text fails; null: the kit's text
};

// entry(buffer, &size) returns a kit status. A size below minimumSize
// (terminating NUL included) gives an empty text without the second call.
template <class Char, class Entry>
std::basic_string<Char> ReadKitText(Entry&& entry, KitTextFailures failures = {},
                                    std::size_t minimumSize = 1) {
    int32_t failedStatus = 0;
    const char* failedMessage = nullptr;
    auto text = zrbBase::readTwoCall<Char>([&](Char* buffer, std::size_t* size) {
        if (const int32_t status = entry(buffer, size); status != 0) {
            failedStatus = status;
            failedMessage = buffer == nullptr ? failures.size : failures.text;
            return false;
        }
        if (buffer == nullptr && *size < minimumSize) {
            *size = 0;
        }
        return true;
    });
    if (!text) {
        ThrowLastKitError(failedStatus, failedMessage);
    }
    return std::move(*text);
}

}  // namespace Zrb
