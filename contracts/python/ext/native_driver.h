// Devices and streams for the zrb package.
#pragma once

#include "python_api.h"

namespace Contracts::Python {

extern PyMethodDef driverFunctions[];

}  // namespace Contracts::Python
