// File names of the Python runtime library and of the kit's extension module.
#pragma once

#include <string>
#include <vector>

namespace Zrb::PyScript {

// The runtime library of Python 3.<minor>, preferred name first.
std::vector<std::string> pythonRuntimeNames(int minor);

// The extension module built for Python 3.<minor>: the 3.11 build serves
// 3.8 to 3.11, the other one 3.12 and later.
std::string extensionFileName(int minor);

}  // namespace Zrb::PyScript
