/*
 * Adds the image functions, then the driver functions; returns -1 if adding the images fails.
 */
#include "native_functions.h"

#include "native_driver.h"
#include "native_image.h"

namespace zrpy {

int addNativeFunctions(PyObject* module) {
    return addImageFunctions(module) < 0 ? -1 : addDriverFunctions(module);
}

}  // namespace zrpy
