// Environment variables and the expansion of references to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Zrb::PyScript {

// The longest text an expansion may produce, in characters.
inline constexpr size_t maxExpandedLength = 32767;

std::optional<std::string> readEnvironmentVariable(const char* name);

// Replaces each reference to a set variable by its value, once (values are
// not expanded again). References to unset variables stay as they are.
// Nothing when the result would exceed maxExpandedLength.
std::optional<std::string> expandEnvironmentReferences(std::string_view text);

}  // namespace Zrb::PyScript
