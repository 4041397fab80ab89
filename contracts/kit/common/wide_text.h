// The kit hands texts on as they are encoded: its conversions between
// UTF-8 and wide text do not insist on Unicode scalar values.
#pragma once

#include <string>
#include <string_view>

#include "zrbBase/utf8.h"

namespace Contracts::Kit {

inline std::wstring widen(std::string_view utf8) {
    return zrbBase::widen(utf8, zrbBase::Utf8Check::AsEncoded);
}

inline std::string narrow(std::wstring_view wide) {
    return zrbBase::narrow(wide, zrbBase::Utf8Check::AsEncoded);
}

}  // namespace Contracts::Kit
