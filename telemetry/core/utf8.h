#pragma once

#include <cstddef>
#include <string_view>

namespace Telemetry {

// Index of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF included),
// or npos when the whole text is UTF-8.
std::size_t firstInvalidUtf8Byte(std::string_view text);

}  // namespace Telemetry
