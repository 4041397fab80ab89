// The kit's wide texts are wchar_t strings; its narrow texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Contracts::Kit {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace Contracts::Kit
