// One error record per thread, so concurrent callers never read each
// other's texts.
#include <algorithm>
#include <cstring>
#include <string>

#include "ZRBase.h"

namespace {

struct ErrorRecord {
    int32_t code = 0;
    std::string text;
};

// Each thread gets its own record, built on that thread's first use, so recording on one thread
// never changes what another reads.
thread_local ErrorRecord lastError;

}  // namespace

extern "C" {

int32_t ZRBRecordError(int32_t code, const char* text) {
    try {
        lastError.code = code;
        // If copying the text throws, the catch leaves the new code with an empty text rather than
        // a stale one.
        lastError.text = text != nullptr ? text : "";
    } catch (...) {
        lastError.text.clear();
    }
    // Returns 0 even when the text could not be kept.
    return 0;
}

int32_t ZRBReadError(int32_t* code, char* buffer, size_t* size) {
    if (size == nullptr) {
        return ZRB_E_INVALIDARG;
    }
    if (code != nullptr) {
        *code = lastError.code;
    }
    // Counts the terminating zero, so "abcdef" needs 7.
    const std::size_t needed = lastError.text.size() + 1;
    if (buffer == nullptr) {
        *size = needed;
        return ZRB_OK;
    }
    // A zero size leaves no room even for the terminator, so the buffer is not written.
    if (*size == 0) {
        *size = needed;
        return ZRB_E_INVALIDARG;
    }
    // At most *size - 1 characters are copied so the zero always fits: "abcdef" into 4 bytes gives
    // "abc".
    const std::size_t copied = std::min(*size - 1, lastError.text.size());
    std::memcpy(buffer, lastError.text.data(), copied);
    buffer[copied] = '\0';
    if (copied < lastError.text.size()) {
        *size = needed;
        return ZRB_E_INVALIDARG;
    }
    return ZRB_OK;
}

void ZRBClearError(void) {
    lastError.code = 0;
    lastError.text.clear();
}

}  // extern "C"
