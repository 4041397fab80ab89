#include "native_functions.h"

#include "native_image.h"

namespace zrpy {

int addNativeFunctions(PyObject* module) {
    return addImageFunctions(module);
}

}  // namespace zrpy
