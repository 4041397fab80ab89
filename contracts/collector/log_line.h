#pragma once

#include <iosfwd>
#include <string_view>

namespace Contracts::Collector {

// Writes "<UTC time>\t<level>\t<component>\t<message>" and flushes, so the
// line reaches a parent polling the pipe at once.
void logLine(std::ostream& out, std::string_view level, std::string_view component,
             std::string_view message);

}  // namespace Contracts::Collector
