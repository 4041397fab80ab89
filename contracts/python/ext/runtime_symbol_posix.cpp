#include "runtime_symbol.h"

#include <dlfcn.h>

namespace zrpy {

void* findRuntimeSymbol(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

}  // namespace zrpy
