// The core library's C entries.
#include "ZRCore.h"

#include <algorithm>
#include <string>

#include "kit_object.h"
#include "wide_text.h"
#include "zrbBase/recorded_error.h"

using namespace Contracts::Kit;

extern "C" {

// A null length returns only the code. A null buffer stores the needed size, counting the
// terminator. Otherwise the text is cut to fit: "abc" with *length 2 copies "a" and then the
// terminator.
int32_t ZRCoreGetLastError(wchar_t* buffer, size_t* length) {
    const zrbBase::RecordedError error = zrbBase::readRecordedError();
    if (length == nullptr) {
        return error.code;
    }
    const std::wstring wide = widen(error.text);
    if (buffer == nullptr) {
        *length = wide.size() + 1;
        return error.code;
    }
    // With no room even for the terminator, the buffer is left untouched.
    if (*length == 0) {
        return error.code;
    }
    const size_t copied = std::min(*length - 1, wide.size());
    std::copy_n(wide.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return error.code;
}

void ZRCoreClearLastError(void) {
    ZRBClearError();
}

int32_t ZRCoreIsComposite(ZRBHandle object) {
    // Answers 1 only when the handle resolves to a KitObject with the composite interface, and 0
    // otherwise.
    return tryLookup<KitObject>(object, kCompositeInterface) ? 1 : 0;
}

}  // extern "C"
