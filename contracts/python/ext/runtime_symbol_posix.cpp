/*
 * Looks the name up across the objects already loaded into the process, through dlsym's default
 * scope.
 */
#include "runtime_symbol.h"

#include <dlfcn.h>

namespace Contracts::Python {

void* findRuntimeSymbol(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

}  // namespace Contracts::Python
