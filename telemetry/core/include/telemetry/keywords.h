#pragma once

#include <string>

namespace Telemetry {

// Keywords (commands, level names) are compared after ASCII upper-casing,
// byte by byte; other bytes (UTF-8 sequences included) stay as they are.
inline std::string toUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace Telemetry
