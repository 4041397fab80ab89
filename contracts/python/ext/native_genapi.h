// Node maps and their nodes for the zrb package.
#pragma once

#include "python_api.h"

namespace Contracts::Python {

extern PyMethodDef genapiFunctions[];

}  // namespace Contracts::Python
