// What the suites that run vision scripts need of Python: ZRPyScript finds
// the active Python through pyenv and PATH, so both are pointed at pyenv's
// active version for the whole test process (a process loads one Python).
#pragma once

#include <string>

namespace Quillbay::Test {

// Empty when pyenv's active Python is there to use, else why it is not.
std::string UseActivePyenvPython();

}  // namespace Quillbay::Test
