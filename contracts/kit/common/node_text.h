// Node values as text, the same for every kind of node map: numbers as
// ToString writes them and as FromString reads them.
#pragma once

#include <cstdint>
#include <string>

namespace Contracts::Kit {

// The shortest text that reads back as the same double.
std::wstring formatDouble(double value);

// Text given for a node's value (leading blanks and a '+' allowed); throw
// "'<text>' is no valid value for node <name>" or, for a number beyond the
// type, "value out of range for node <name>".
int64_t parseInteger(const std::string& text, const std::string& nodeName);
double parseFloat(const std::string& text, const std::string& nodeName);  // finite only
bool parseBoolean(const std::string& text,
                  const std::string& nodeName);  // true/false/1/0, any case

}  // namespace Contracts::Kit
