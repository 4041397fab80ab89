// The kit's narrow texts are UTF-8, its wide texts wchar_t strings (UTF-32
// here, UTF-16 where wchar_t has 16 bits). One conversion for every module.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zrbBase {

// Strict: only Unicode scalar values pass; surrogates, values beyond
// U+10FFFF and overlong UTF-8 forms become U+FFFD. AsEncoded: what the
// text holds passes, surrogates and overlong forms included; only what
// has no form at all becomes U+FFFD. Malformed sequences are never dropped
// silently.
enum class Utf8Check { Strict, AsEncoded };

std::wstring widen(std::string_view utf8, Utf8Check check = Utf8Check::Strict);
std::string narrow(std::wstring_view wide, Utf8Check check = Utf8Check::Strict);

// UTF-16, as Python's extension hands texts over, to a wide text; a lone
// surrogate becomes U+FFFD.
std::wstring fromUtf16(std::u16string_view utf16);

// Nothing when the text holds a value that is no Unicode scalar value.
std::optional<std::string> toUtf8(std::wstring_view wide);

// ASCII as it is, every other value as \u{XXXX}: shows a text that cannot
// be converted without converting it.
std::string escapeNonAscii(std::wstring_view wide);

}  // namespace zrbBase
