/*
 * Converts between UTF-8, UTF-16 and wide texts one code point at a time: decodeOne and nextValue
 * read a value from their input, appendUtf8 and appendWide write one, and the public functions
 * loop over the input, deciding per value whether it passes or becomes U+FFFD. When wchar_t has 16
 * bits, values beyond U+FFFF travel in wide texts as surrogate pairs.
 */
#include "zrbBase/utf8.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace zrbBase {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kUtf16 = sizeof(wchar_t) == 2;

bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Callers pass only values up to 0x10FFFF, surrogates included, so four bytes are the longest form
// written.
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

// On a 16-bit wchar_t a value beyond U+FFFF is split in two: 0x1F600 gives v = 0xF600, then 0xD83D
// and 0xDE00.
void appendWide(std::wstring& out, char32_t c) {
    if (kUtf16 && c >= 0x10000) {
        const char32_t v = c - 0x10000;
        out += static_cast<wchar_t>(0xD800 + (v >> 10));
        out += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

// One UTF-8 sequence at text[i]; i moves past it.
char32_t decodeOne(std::string_view text, std::size_t& i, Utf8Check check) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // The lead's high bits give the number of continuation bytes and its low bits the top value
    // bits; smallest is the least value that needs this length, which is how overlong forms are
    // caught.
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
        // Stray continuation bytes and leads from 0xF8 up give one U+FFFD for the single byte
        // consumed.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // A missing or wrong continuation byte is not consumed and so starts the next sequence:
        // "a\xE2\x82" yields a, then one U+FFFD.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (check == Utf8Check::AsEncoded) {
        // Three continuation bytes can build values up to 0x1FFFFF, so even as encoded anything
        // past 0x10FFFF is replaced.
        return value > 0x10FFFF ? kReplacement : value;
    }
    return value >= smallest && isScalarValue(value) ? value : kReplacement;
}

// One value of a wide text at text[i]; i moves past it. A UTF-16 pair is
// one value.
char32_t nextValue(std::wstring_view text, std::size_t& i) {
    // Going through the unsigned type keeps a signed wchar_t from sign-extending.
    auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i++]));
    // A high surrogate is joined only when a low one follows; otherwise it is returned alone and
    // the caller decides.
    if (kUtf16 && c >= 0xD800 && c < 0xDC00 && i < text.size()) {
        const auto low = static_cast<char32_t>(text[i]);
        if (low >= 0xDC00 && low < 0xE000) {
            ++i;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

}  // namespace

std::wstring widen(std::string_view utf8, Utf8Check check) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        appendWide(out, decodeOne(utf8, i, check));
    }
    return out;
}

std::wstring fromUtf16(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        // A high unit followed by a low one forms a pair, and ++i consumes the low unit; every
        // other surrogate is lone.
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
            appendWide(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
        } else {
            appendWide(out, high || low ? kReplacement : unit);
        }
    }
    return out;
}

std::string narrow(std::wstring_view wide, Utf8Check check) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size();) {
        const char32_t c = nextValue(wide, i);
        // As encoded, surrogates pass and get their three-byte form; strict, they and anything
        // past 0x10FFFF become U+FFFD.
        const bool encodable = check == Utf8Check::AsEncoded ? c <= 0x10FFFF : isScalarValue(c);
        appendUtf8(out, encodable ? c : kReplacement);
    }
    return out;
}

std::optional<std::string> toUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size();) {
        const char32_t c = nextValue(wide, i);
        // Unlike narrow, one value that is no scalar value refuses the whole text rather than
        // being replaced.
        if (!isScalarValue(c)) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string escapeNonAscii(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    // Works per wide unit, so on a 16-bit wchar_t a surrogate pair is escaped as two values.
    for (const wchar_t unit : wide) {
        const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // The brace prefix, at most eight hex digits, the closing brace and the NUL fit in 16
        // bytes.
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
        out += escape;
    }
    return out;
}

}  // namespace zrbBase
