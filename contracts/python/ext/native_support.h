// Helpers of the Python-visible kit functions: handles cross as Python ints,
// a failed kit call becomes a Python exception with the kit's text.
#pragma once

#include "python_api.h"

#include <cstdint>
#include <utility>

namespace zrpy {

// A handle argument; null (and a Python error set) when it is no int.
bool handleOf(PyObject* argument, void** handle);

// Sets the Python exception for a failed kit call from the error store and
// returns null.
PyObject* raiseKitError(int32_t status);

// Runs a kit call with the interpreter lock released, so that a blocking
// call (a wait, a stream's disposal) never holds up other Python threads.
template <class Call>
auto withoutLock(Call&& call) {
    PyThreadState* state = PyEval_SaveThread();
    auto result = std::forward<Call>(call)();
    PyEval_RestoreThread(state);
    return result;
}

// A new handle owned by the caller, as an int.
inline PyObject* handleObject(void* handle) {
    return PyLong_FromVoidPtr(handle);
}

}  // namespace zrpy
