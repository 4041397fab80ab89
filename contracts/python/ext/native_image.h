// Images for the zrb package: creation, geometry, linear plane access and
// resampled copies.
#pragma once

#include "python_api.h"

namespace Contracts::Python {

extern PyMethodDef imageFunctions[];

}  // namespace Contracts::Python
