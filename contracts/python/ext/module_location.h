#pragma once

#include <string>

namespace zrpy {

// The folder this module was loaded from.
std::string moduleFolder();

}  // namespace zrpy
