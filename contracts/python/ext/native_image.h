#pragma once

#include "python_api.h"

namespace zrpy {

int addImageFunctions(PyObject* module);

}  // namespace zrpy
