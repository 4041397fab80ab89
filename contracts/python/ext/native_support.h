// Helpers of the Python-visible kit functions: handles cross as Python ints,
// a failed kit call becomes a Python exception with the kit's text.
#pragma once

#include "python_api.h"

#include <cstdint>

namespace zrpy {

// A handle argument; null (and a Python error set) when it is no int.
bool handleOf(PyObject* argument, void** handle);

// Sets the Python exception for a failed kit call from the error store and
// returns null.
PyObject* raiseKitError(int32_t status);

// A new handle owned by the caller, as an int.
inline PyObject* handleObject(void* handle) {
    return PyLong_FromVoidPtr(handle);
}

}  // namespace zrpy
