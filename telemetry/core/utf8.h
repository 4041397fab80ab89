#pragma once

#include <cstddef>
#include <string_view>

namespace Telemetry {

// Index of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF included),
// or npos when the whole text is UTF-8.
std::size_t firstInvalidUtf8Byte(std::string_view text);

struct CodePointAt {
    std::size_t index = std::string_view::npos;  // of the code point's first byte
    char32_t value = 0;
};

// The first of the 66 Unicode noncharacters (U+FDD0 to U+FDEF and the last
// two code points of every plane) in well-formed UTF-8 text; index npos when
// there is none.
CodePointAt firstNoncharacter(std::string_view text);

}  // namespace Telemetry
