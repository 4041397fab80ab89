// How a failing kit call becomes an exception, and how the layer reports the
// calls it checks itself. Every kit call of this layer goes through here, so
// that one status always gives the same exception type and text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zrb {

// The kit's last error of the calling thread, as the core library keeps it.
struct KitError {
    int32_t code = 0;
    std::wstring text;
};

// Nothing when no error is recorded.
std::optional<KitError> ReadKitError();

// The exception a kit error code selects, counted as an offset from
// 0x80000002: std::invalid_argument, std::bad_alloc ("bad allocation"),
// std::out_of_range, std::domain_error, std::overflow_error, or ZrbException
// carrying the code. Without an error, ZrbException with callerCode and
// "no specific message". The message is the kit's text in UTF-8, or
// message when one is given.
[[noreturn]] void ThrowKitError(int32_t callerCode, const std::optional<KitError>& error,
                                const char* message = nullptr);

// Reads the kit's last error and throws it (ThrowKitError above).
[[noreturn]] void ThrowLastKitError(int32_t status, const char* message = nullptr);

// Throws the last kit error unless status is 0.
inline void CheckKit(int32_t status, const char* message = nullptr) {
    if (status != 0) {
        ThrowLastKitError(status, message);
    }
}

// The kit's wide text in UTF-8; a text that has no UTF-8 form (a lone
// surrogate, a value beyond U+10FFFF) comes back behind "error in
// utf8-conversion of the following error message: " with every non-ASCII
// character escaped as \u{XXXX} and " (unencoded)" after it.
std::string KitErrorMessage(std::wstring_view text);

// A qualified function name without everything up to and including its
// "_pp" marker: "Zrb::CExports::_ppIsImage" gives "IsImage".
std::string_view BareCallName(std::string_view qualifiedName);

// "C-API call failed; try getting a log by using signetactl or Signeta: "
// followed by {"Name": "<bare name>", "ZRC_ERROR_CODE": <code without its top
// bit, in decimal>}.
std::string FailedCallReport(std::string_view qualifiedName, int32_t code);

// Passes a failed checked call's code and report to the image library's
// error reporting, which leaves them as the calling thread's last error.
void ReportFailedCall(std::string_view qualifiedName, int32_t code);

// The code a checked call that answered false reports.
inline constexpr int32_t kFalseAnswerCode = static_cast<int32_t>(0x80000001);

}  // namespace Zrb
