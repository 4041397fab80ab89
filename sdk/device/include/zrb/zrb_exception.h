// A failure of the kit that none of the standard exception types describes:
// the kit's own error code travels with the message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Zrb {

class ZrbException : public std::runtime_error {
public:
    ZrbException(int32_t code, const std::string& message)
        : std::runtime_error(message), code_(code) {}

    int32_t Code() const noexcept { return code_; }

private:
    int32_t code_;
};

}  // namespace Zrb
