/*
 * Scans UTF-8 byte strings in two independent passes. One finds where the text stops being
 * well-formed; the other finds the first Unicode noncharacter and its value. The second scan
 * decodes lead and continuation bits without validating them, so it relies on text the first scan
 * has accepted.
 */
#include "utf8.h"

namespace Telemetry {

std::size_t firstInvalidUtf8Byte(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // Bounds of the second byte: they exclude overlong forms, surrogates
        // and values beyond U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of A0 or more so three bytes cannot encode a value below
            // U+0800; ED stops at 9F to keep out the surrogates U+D800 to U+DFFF. Example: ED A0
            // 80 would be U+D800 and returns the index of ED.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs 90 or more to rule out values under U+10000; F4 stops at 8F so nothing
            // exceeds U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text reports its lead byte, e.g. "abc" followed by
        // a lone E2 gives 3.
        if (text.size() - i < length) {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) {
                return i;
            }
        }
        i += length;
    }
    return std::string_view::npos;
}

CodePointAt firstNoncharacter(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only 3- and 4-byte sequences can hold a noncharacter; one cut off by the end of the text
        // is stepped over.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length >= 3 && i + length <= text.size()) {
            char32_t value = lead & (length == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < length; ++k) {
                value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            // Example: EF BF BE decodes to U+FFFE, and F4 8F BF BF to U+10FFFF, whose low 16 bits
            // are FFFF.
            if ((value >= 0xFDD0 && value <= 0xFDEF) || (value & 0xFFFE) == 0xFFFE) {
                return {i, value};
            }
        }
        i += length;
    }
    return {};
}

}  // namespace Telemetry
