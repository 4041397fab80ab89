#pragma once

namespace Contracts::Python {

// An entry of the already loaded Python runtime that not every version
// offers, or null.
void* findRuntimeSymbol(const char* name);

}  // namespace Contracts::Python
