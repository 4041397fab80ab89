// The kit functions the zrb package calls: images, devices and streams.
#pragma once

#include "python_api.h"

namespace zrpy {

int addNativeFunctions(PyObject* module);

}  // namespace zrpy
