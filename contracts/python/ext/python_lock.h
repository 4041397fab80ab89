// Scoped interpreter lock for calls from any thread, also from one that
// already holds it.
#pragma once

#include "python_api.h"

#include <utility>

#include "python_error.h"

namespace Contracts::Python {

class PythonLock {
public:
    PythonLock() : state_(PyGILState_Ensure()) {}
    ~PythonLock() { PyGILState_Release(state_); }
    PythonLock(const PythonLock&) = delete;
    PythonLock& operator=(const PythonLock&) = delete;

private:
    PyGILState_STATE state_;
};

// Throws when no context was created yet: without an interpreter there is
// no lock to take.
void requireInterpreter();

// Runs body under the interpreter lock; a Python exception left by it
// becomes a member of the error family before the lock is released.
template <class Body>
auto withPython(Body&& body) {
    requireInterpreter();
    PythonLock lock;
    try {
        return std::forward<Body>(body)();
    } catch (const PythonErrorSet&) {
        throwPythonError();
    } catch (...) {
        PyErr_Clear();
        throw;
    }
}

}  // namespace Contracts::Python
