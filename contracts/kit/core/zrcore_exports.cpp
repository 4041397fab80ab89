// The core library's C entries.
#include "ZRCore.h"

#include <algorithm>
#include <string>

#include "kit_object.h"
#include "wide_text.h"

using namespace zrkit;

extern "C" {

int32_t ZRCoreGetLastError(wchar_t* buffer, size_t* length) {
    int32_t code = 0;
    size_t size = 0;
    if (ZRBReadError(&code, nullptr, &size) != 0) {
        return code;
    }
    std::string text(size, '\0');
    if (size > 0) {
        ZRBReadError(&code, text.data(), &size);
        text.resize(size - 1);
    }
    const std::wstring wide = widen(text);
    if (length == nullptr) {
        return code;
    }
    if (buffer == nullptr) {
        *length = wide.size() + 1;
        return code;
    }
    if (*length == 0) {
        return code;
    }
    const size_t copied = std::min(*length - 1, wide.size());
    std::copy_n(wide.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return code;
}

void ZRCoreClearLastError(void) {
    ZRBClearError();
}

int32_t ZRCoreIsComposite(ZRBHandle object) {
    return tryLookup<KitObject>(object, kCompositeInterface) ? 1 : 0;
}

}  // extern "C"
