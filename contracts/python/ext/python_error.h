// A failed Python call inside an entry: the exception Python has set is
// turned into a member of the kit's error family while the interpreter lock
// is still held.
#pragma once

#include "python_api.h"

#include "py_ref.h"

namespace Contracts::Python {

// A Python call failed and its exception is still set.
struct PythonErrorSet {};

// A new reference, or PythonErrorSet when the call that made it failed.
inline PyRef checked(PyObject* newReference) {
    if (newReference == nullptr) {
        throw PythonErrorSet{};
    }
    return PyRef(newReference);
}
inline void checkStatus(int status) {
    if (status < 0) {
        throw PythonErrorSet{};
    }
}

// Takes the exception that is set and throws it as the family member of its
// kind, described by type, message and the innermost traceback entry. Needs
// the interpreter lock.
[[noreturn]] void throwPythonError();

}  // namespace Contracts::Python
