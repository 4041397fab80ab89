#include "extension_result.h"

#include "ZRBase.h"
#include "zrbBase/exception.h"

namespace Zrb::PyScript {

std::string recordedErrorText() {
    int32_t code = 0;
    size_t size = 0;
    if (ZRBReadError(&code, nullptr, &size) != 0 || size <= 1) {
        return "Unknown error";
    }
    std::string text(size, '\0');
    if (ZRBReadError(&code, text.data(), &size) != 0) {
        return "Unknown error";
    }
    text.resize(text.find('\0'));
    return text.empty() ? "Unknown error" : text;
}

void throwExtensionFailure(int32_t result) {
    const uint32_t kind = static_cast<uint32_t>(result) & 0x7FFFFFFFu;
    if (kind == 5) {
        throw zrbBase::bad_alloc("");
    }
    std::string text = recordedErrorText();
    switch (kind) {
        case 2:
            throw zrbBase::invalid_argument(std::move(text));
        case 7:
        case 19:
            throw zrbBase::domain_error(std::move(text), result);
        case 17:
            throw zrbBase::bad_weak_ptr(std::move(text));
        case 22:
            throw zrbBase::underflow_error(std::move(text));
        case 29:
            throw zrbBase::handle_error(std::move(text));
        case 43:
            throw zrbBase::overflow_error(std::move(text));
        case 48:
            throw zrbBase::out_of_range(std::move(text));
        case 50:
            throw zrbBase::invalid_state(std::move(text));
        default:
            throw zrbBase::runtime_error(std::move(text), result);
    }
}

}  // namespace Zrb::PyScript
