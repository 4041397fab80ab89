/*
 * Maps a negative extension result code to the matching zrbBase exception, attaching the text the
 * extension left in the base library's error store.
 */
#include "extension_result.h"

#include <utility>

#include "zrbBase/exception.h"
#include "zrbBase/recorded_error.h"

namespace Zrb::PyScript {

std::string recordedErrorText() {
    std::string text = zrbBase::readRecordedError().text;
    // An empty recorded text is replaced, so every exception thrown below carries some message.
    return text.empty() ? "Unknown error" : text;
}

void throwExtensionFailure(int32_t result) {
    // Allocation failure is handled before the store is read, so no message string is built for it
    // and its exception carries empty text.
    if (result == zrbBase::codes::bad_alloc) {
        throw zrbBase::bad_alloc("");
    }
    std::string text = recordedErrorText();
    switch (result) {
        case zrbBase::codes::invalid_argument:
            throw zrbBase::invalid_argument(std::move(text));
        case zrbBase::codes::domain_error:
        // Both domain codes become the same exception type, and passing result along keeps which
        // of the two it was.
        case zrbBase::codes::domain_error_alt:
            throw zrbBase::domain_error(std::move(text), result);
        case zrbBase::codes::bad_weak_ptr:
            throw zrbBase::bad_weak_ptr(std::move(text));
        case zrbBase::codes::underflow:
            throw zrbBase::underflow_error(std::move(text));
        case zrbBase::codes::handle:
            throw zrbBase::handle_error(std::move(text));
        case zrbBase::codes::overflow:
            throw zrbBase::overflow_error(std::move(text));
        case zrbBase::codes::out_of_range:
            throw zrbBase::out_of_range(std::move(text));
        case zrbBase::codes::invalid_state:
            throw zrbBase::invalid_state(std::move(text));
        // Any code not listed, including one the kit does not know, becomes a runtime_error that
        // still holds the original numeric code.
        default:
            throw zrbBase::runtime_error(std::move(text), result);
    }
}

}  // namespace Zrb::PyScript
