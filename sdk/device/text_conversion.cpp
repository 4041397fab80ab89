/*
 * Converts between wide text, taken as UTF-32 code units, and UTF-8. ToUtf8 and Narrow check each
 * unit with isScalarValue and encode it with appendUtf8; they differ only in whether a bad value
 * fails the whole call or becomes U+FFFD. Widen decodes one sequence at a time with decodeOne.
 * EscapeNonAscii writes the code units as numbers and checks nothing.
 */
#include "text_conversion.h"

#include <cstdint>
#include <cstdio>

namespace Zrb {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Fails the build where wchar_t is 16 bits; there a unit above U+FFFF would be a surrogate pair,
// which the conversions here would reject or replace.
static_assert(sizeof(wchar_t) == 4, "wide text is taken as UTF-32");

bool isScalarValue(char32_t c) {
    // U+10FFFF is the last Unicode code point, and D800 to DFFF are the surrogates.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Callers pass only scalar values. For example U+20AC takes the three-byte branch and gives E2 82
// AC.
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

// One sequence at text[i]; i moves past it. Overlong forms, surrogates and
// values beyond U+10FFFF are malformed too.
char32_t decodeOne(std::string_view text, std::size_t& i) {
    // Requires i < text.size(); Widen's loop condition guarantees it.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        // Continuation bytes 80 to BF and the bytes F8 to FF land here as leads; only they are
        // consumed, so the next byte starts a new sequence.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or non-continuation byte is not consumed, so it is decoded afresh as the next
        // sequence: C3 41 gives U+FFFD and then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // smallest rejects overlong forms: C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
    return value >= smallest && isScalarValue(value) ? value : kReplacement;
}

}  // namespace

std::optional<std::string> ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto c = static_cast<char32_t>(unit);
        if (!isScalarValue(c)) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto c = static_cast<char32_t>(unit);
        appendUtf8(out, isScalarValue(c) ? c : kReplacement);
    }
    return out;
}

std::wstring Widen(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // decodeOne always advances i by at least one byte, so the loop ends.
        out += static_cast<wchar_t>(decodeOne(utf8, i));
    }
    return out;
}

std::string EscapeNonAscii(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto c = static_cast<uint32_t>(unit);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

}  // namespace Zrb
