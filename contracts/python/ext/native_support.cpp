/*
 * Turns Python ints into kit handles and failed kit statuses into Python exceptions. The exception
 * type follows the status code. The text is the kit's recorded error, or a hex code when none is
 * recorded.
 */
#include "native_support.h"

#include <cstdio>
#include <string>

#include "zrbBase/exception.h"
#include "zrbBase/recorded_error.h"

namespace Contracts::Python {
namespace {

// invalid_argument and handle map to ValueError, out_of_range to IndexError, bad_alloc to
// MemoryError, and every other code to RuntimeError.
PyObject* pythonTypeOf(int32_t status) {
    namespace codes = zrbBase::codes;
    if (status == codes::invalid_argument || status == codes::handle) {
        return PyExc_ValueError;
    }
    if (status == codes::out_of_range) {
        return PyExc_IndexError;
    }
    if (status == codes::bad_alloc) {
        return PyExc_MemoryError;
    }
    return PyExc_RuntimeError;
}

}  // namespace

bool handleOf(PyObject* argument, void** handle) {
    *handle = PyLong_AsVoidPtr(argument);
    // A null from PyLong_AsVoidPtr means either a failed conversion or the int 0; PyErr_Occurred
    // tells them apart.
    if (*handle == nullptr && PyErr_Occurred()) {
        return false;
    }
    if (*handle == nullptr) {
        PyErr_SetString(PyExc_ValueError, "handle must not be null");
        return false;
    }
    return true;
}

bool handleAndNumberOf(PyObject* args, void** handle, int* number) {
    PyObject* handleArgument = nullptr;
    return PyArg_ParseTuple(args, "Oi", &handleArgument, number) != 0 &&
           handleOf(handleArgument, handle);
}

PyObject* raiseKitError(int32_t status) {
    std::string text = zrbBase::readRecordedError().text;
    if (text.empty()) {
        char fallback[48];
        // The 48 bytes hold the text and eight hex digits; a status of -1 prints as 0xffffffff.
        std::snprintf(fallback, sizeof fallback, "kit call failed with code 0x%08x",
                      static_cast<unsigned>(status));
        text = fallback;
    }
    PyErr_SetString(pythonTypeOf(status), text.c_str());
    return nullptr;
}

PyObject* noneOrKitError(int32_t status) {
    if (status < 0) {
        return raiseKitError(status);
    }
    Py_RETURN_NONE;
}

}  // namespace Contracts::Python
