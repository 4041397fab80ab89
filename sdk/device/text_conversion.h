// The kit passes names as UTF-8 and error texts and node values as wide
// text (UTF-32 on this platform); these convert between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Zrb {

// Nothing when the text holds a value that is no Unicode scalar value (a
// surrogate or a value beyond U+10FFFF).
std::optional<std::string> ToUtf8(std::wstring_view text);

// As ToUtf8, with U+FFFD for every value that has no UTF-8 form.
std::string Narrow(std::wstring_view text);

// Malformed sequences become U+FFFD; nothing is dropped silently.
std::wstring Widen(std::string_view utf8);

// ASCII as it is, every other value as \u{XXXX}: shows a text that cannot
// be converted without converting it.
std::string EscapeNonAscii(std::wstring_view text);

}  // namespace Zrb
