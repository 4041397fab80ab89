// The one interpreter of the process and its one context.
#pragma once

#include "ZRPyExtension.h"

namespace Contracts::Python {

// Starts the interpreter on first use (then releases its lock, so any thread
// may take it) and returns the context handle with a new reference.
void* createOrGetContext(const char* executable, const char* basePrefix, const char* prefix,
                         const PythonVersion* version);

}  // namespace Contracts::Python
