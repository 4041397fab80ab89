/*
 * Adds no functions and reports success with 0.
 */
#include "native_functions.h"

namespace zrpy {

int addNativeFunctions(PyObject*) {
    return 0;
}

}  // namespace zrpy
