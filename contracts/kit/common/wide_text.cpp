/*
 * Converts between UTF-8 and wide text in both directions. Where wchar_t has two bytes, code
 * points above U+FFFF become surrogate pairs. The conversion does not insist on Unicode scalar
 * values: surrogate code points and overlong forms pass through as encoded. A malformed UTF-8
 * sequence, or a code point above U+10FFFF, becomes U+FFFD.
 */
#include "wide_text.h"

#include <cstdint>

namespace Contracts::Kit {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives
// U+FFFD so that no byte is ever lost silently into a crash.
char32_t decodeOne(std::string_view text, std::size_t& i) {
    // The lead byte is always consumed, so the loop in widen moves forward even on a stray
    // continuation byte.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    // Worked example: bytes C3 A9 give lead & 0x1F = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9,
    // which is 'é'.
    int extra = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or wrong continuation byte is not consumed, so decoding resumes at that byte;
        // a truncated "E2 82" followed by 'A' gives U+FFFD then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Leads F4 to F7 can build values beyond U+10FFFF, which are replaced here.
    return value > 0x10FFFF ? kReplacement : value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    std::wstring out;
    // Every wide unit needs at least one input byte, so the UTF-8 length is an upper bound on the
    // result's length.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = decodeOne(utf8, i);
        if constexpr (sizeof(wchar_t) >= 4) {
            out += static_cast<wchar_t>(c);
        } else if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            out += static_cast<wchar_t>(0xD800 + (v >> 10));
            out += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::string narrow(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto c = static_cast<char32_t>(wide[i]);
        // A high surrogate is combined only with a following low one; an unpaired surrogate is
        // encoded on its own as three bytes.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            const auto low = static_cast<char32_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Only a four-byte wchar_t can hold a value above U+10FFFF; such values become U+FFFD.
        appendUtf8(out, c > 0x10FFFF ? kReplacement : c);
    }
    return out;
}

}  // namespace Contracts::Kit
