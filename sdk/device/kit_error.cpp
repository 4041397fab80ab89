/*
 * Turns the kit's last error into C++ exceptions and builds the report text for a failed call.
 * ReadKitError fetches the code and its wide text through the two-call pattern. ThrowKitError maps
 * that code with kindOf to a standard exception type and throws it through throwKind, using the
 * caller's message if one is given and otherwise the kit's text made UTF-8 by KitErrorMessage.
 * FailedCallReport and ReportFailedCall cut a qualified call name down with BareCallName and hand
 * the name and code to the kit.
 */
#include "zrb/kit_error.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "ZRCImg.h"
#include "ZRCore.h"
#include "zrb/zrb_exception.h"
#include "zrbBase/two_call.h"
#include "zrbBase/utf8.h"

namespace Zrb {

namespace {

// std::bad_alloc with the kit's wording.
class KitBadAlloc : public std::bad_alloc {
public:
    // The message is fixed, so the kit's code and text are lost for this kind.
    const char* what() const noexcept override { return "bad allocation"; }
};

enum class ErrorKind { InvalidArgument, BadAlloc, OutOfRange, Domain, Overflow, Kit };

// The code is taken as unsigned and offset by 0x80000002, so the cases are distances from that
// value: 0x80000002 gives 0 (InvalidArgument) and 0x80000005 gives 3 (BadAlloc). A code below
// 0x80000002, including any non-negative code, wraps to a large value and falls to Kit.
ErrorKind kindOf(int32_t code) {
    switch (static_cast<uint32_t>(code) - 0x80000002u) {
        case 0:
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 38:
        case 39:
            return ErrorKind::InvalidArgument;
        case 3:
            return ErrorKind::BadAlloc;
        case 4:
        case 6:
        case 7:
        case 8:
        case 11:
        case 46:
            return ErrorKind::OutOfRange;
        case 5:
        case 16:
        case 17:
        case 20:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 28:
        case 37:
        case 40:
        case 45:
        case 47:
            return ErrorKind::Domain;
        case 41:
            return ErrorKind::Overflow;
        default:
            return ErrorKind::Kit;
    }
}

// Every kind except Kit throws inside the switch; only Kit reaches the final throw, which is the
// one place the code travels with the exception.
[[noreturn]] void throwKind(ErrorKind kind, int32_t code, const std::string& message) {
    switch (kind) {
        case ErrorKind::InvalidArgument:
            throw std::invalid_argument(message);
        case ErrorKind::BadAlloc:
            throw KitBadAlloc();
        case ErrorKind::OutOfRange:
            throw std::out_of_range(message);
        case ErrorKind::Domain:
            throw std::domain_error(message);
        case ErrorKind::Overflow:
            throw std::overflow_error(message);
        case ErrorKind::Kit:
            break;
    }
    throw ZrbException(code, message);
}

constexpr std::string_view kCallMarker = "_pp";

}  // namespace

// The lambda reports success on every call, so the code comes from the last call to
// ZRCoreGetLastError. A code of 0 means no error is recorded, and in that case any text is
// ignored.
std::optional<KitError> ReadKitError() {
    KitError error;
    auto text = zrbBase::readTwoCall<wchar_t>([&](wchar_t* buffer, std::size_t* length) {
        error.code = ZRCoreGetLastError(buffer, length);
        return true;
    });
    if (error.code == 0) {
        return std::nullopt;
    }
    // If the text could not be read, the error still carries its code, with an empty text.
    error.text = std::move(text).value_or(std::wstring());
    return error;
}

// With no recorded error, the caller's own status becomes the ZrbException code. A non-null
// message always replaces the kit's text.
void ThrowKitError(int32_t callerCode, const std::optional<KitError>& error, const char* message) {
    if (!error) {
        throw ZrbException(callerCode, message != nullptr ? message : "no specific message");
    }
    throwKind(kindOf(error->code), error->code,
              message != nullptr ? std::string(message) : KitErrorMessage(error->text));
}

void ThrowLastKitError(int32_t status, const char* message) {
    ThrowKitError(status, ReadKitError(), message);
}

// When conversion fails, the text is still shown with non-ASCII characters escaped, so the message
// is never empty.
std::string KitErrorMessage(std::wstring_view text) {
    if (auto utf8 = zrbBase::toUtf8(text)) {
        return std::move(*utf8);
    }
    return "error in utf8-conversion of the following error message: " +
           zrbBase::escapeNonAscii(text) + " (unencoded)";
}

// Only the first "_pp" counts, so "ns_ppOpen" gives "Open". A name without the marker is returned
// whole.
std::string_view BareCallName(std::string_view qualifiedName) {
    const std::size_t marker = qualifiedName.find(kCallMarker);
    return marker == std::string_view::npos ? qualifiedName
                                            : qualifiedName.substr(marker + kCallMarker.size());
}

// The top bit of the code is cleared before it is printed, so 0x80000005 shows as 5.
std::string FailedCallReport(std::string_view qualifiedName, int32_t code) {
    return "C-API call failed; try getting a log by using signetactl or Signeta: {\"Name\": \"" +
           std::string(BareCallName(qualifiedName)) +
           "\", \"ZRC_ERROR_CODE\": " + std::to_string(static_cast<uint32_t>(code) & 0x7FFFFFFFu) +
           "}";
}

void ReportFailedCall(std::string_view qualifiedName, int32_t code) {
    ZRCImgReportError(code, FailedCallReport(qualifiedName, code).c_str());
}

}  // namespace Zrb
