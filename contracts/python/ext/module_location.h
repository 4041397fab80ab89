#pragma once

#include <string>

namespace Contracts::Python {

// The folder this module was loaded from.
std::string moduleFolder();

}  // namespace Contracts::Python
