#pragma once

#include "python_api.h"

namespace zrpy {

int addDriverFunctions(PyObject* module);

}  // namespace zrpy
