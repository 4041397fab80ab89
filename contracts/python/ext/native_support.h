// Helpers of the Python-visible kit functions: handles cross as Python ints,
// a failed kit call becomes a Python exception with the kit's text.
#pragma once

#include "python_api.h"

#include <cstdint>
#include <utility>

#include "zrbBase/two_call.h"

namespace Contracts::Python {

// A handle argument; false (and a Python error set) when it is no int or null.
bool handleOf(PyObject* argument, void** handle);

// The arguments (handle, number) most kit functions take; false with the
// Python error set.
bool handleAndNumberOf(PyObject* args, void** handle, int* number);

// Sets the Python exception for a failed kit call from the error store and
// returns null.
PyObject* raiseKitError(int32_t status);

// None after a kit call that succeeded, else the raised kit error.
PyObject* noneOrKitError(int32_t status);

// A new handle owned by the caller, as an int.
inline PyObject* handleObject(void* handle) {
    return PyLong_FromVoidPtr(handle);
}

// The handle a kit call made, or the raised kit error.
inline PyObject* handleOrKitError(int32_t status, void* handle) {
    return status < 0 ? raiseKitError(status) : handleObject(handle);
}

// A Python function of one handle argument that answers a kit call's
// yes-or-no (non-zero) result as a bool.
template <int32_t (*Query)(void*)>
PyObject* kitFlag(PyObject*, PyObject* argument) {
    void* handle = nullptr;
    if (!handleOf(argument, &handle)) {
        return nullptr;
    }
    return PyBool_FromLong(Query(handle) != 0);
}

// A text that a kit call hands out by the two-call pattern, as a str; null
// with the Python error set.
template <class Read>
PyObject* readText(Read&& read) {
    int32_t status = 0;
    const auto text = zrbBase::readTwoCall<char>([&](char* buffer, size_t* size) {
        status = read(buffer, size);
        return status >= 0;
    });
    if (!text) {
        return raiseKitError(status);
    }
    return PyUnicode_DecodeUTF8(text->data(), static_cast<Py_ssize_t>(text->size()), "replace");
}

// Runs a kit call with the interpreter lock released, so that a blocking
// call (a wait, a stream's disposal) never holds up other Python threads.
template <class Call>
auto withoutLock(Call&& call) {
    PyThreadState* state = PyEval_SaveThread();
    auto result = std::forward<Call>(call)();
    PyEval_RestoreThread(state);
    return result;
}

}  // namespace Contracts::Python
