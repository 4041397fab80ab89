/*
 * Writes one log line of tab-separated fields: a UTC timestamp with milliseconds, the level, the
 * component and the message, then flushes the stream through std::endl.
 */
#include "log_line.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <ostream>
#include <string>

namespace Contracts::Collector {
namespace {

std::string utcTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Keeps only the millisecond part of the current second, so 1234567 ms since the epoch gives
    // 567.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    // strftime writes 19 characters, and the ".mmmZ" suffix appended after them brings the total
    // to 24 within the 40-byte buffer.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

}  // namespace

void logLine(std::ostream& out, std::string_view level, std::string_view component,
             std::string_view message) {
    out << utcTimestamp() << '\t' << level << '\t' << component << '\t' << message << std::endl;
}

}  // namespace Contracts::Collector
