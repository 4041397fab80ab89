// The kit's two-call pattern for texts and buffers: the first call, without
// a buffer, tells the size needed (terminating NUL included); the second
// fills a buffer of that size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zrbBase {

// `call(buffer, &size)` returns true on success. The text without its
// terminating NUL, or nothing when either call fails.
template <class Char, class Call>
std::optional<std::basic_string<Char>> readTwoCall(Call&& call) {
    std::size_t size = 0;
    if (!call(static_cast<Char*>(nullptr), &size)) {
        return std::nullopt;
    }
    if (size == 0) {
        return std::basic_string<Char>();
    }
    std::basic_string<Char> text(size, Char{});
    if (!call(text.data(), &size)) {
        return std::nullopt;
    }
    // A shorter text than announced ends at its NUL.
    const std::size_t end = text.find(Char{});
    text.resize(end == std::basic_string<Char>::npos ? text.size() : end);
    return text;
}

}  // namespace zrbBase
