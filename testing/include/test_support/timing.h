// Bounds on how promptly something happens (a wait ended by an abort, a
// thread joined after a stop). Sanitizers slow every hand-over between
// threads by an order of magnitude, so their builds allow that much more;
// the bounds stay far below the timeouts they guard against.
#pragma once

#include <chrono>

namespace TestSupport {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 10;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

template <class Rep, class Period>
constexpr auto promptly(std::chrono::duration<Rep, Period> bound) {
    return bound * kSanitizerSlowdown;
}

}  // namespace TestSupport
