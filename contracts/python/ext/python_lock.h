// Scoped interpreter lock for calls from any thread, also from one that
// already holds it. A thread that Python did not start gets a Python thread
// state on its first call and keeps it until the thread ends: making and
// deleting one for every call would cost more than most calls themselves.
#pragma once

#include "python_api.h"

#include <utility>

#include "python_error.h"

namespace Contracts::Python {

class PythonLock {
public:
    PythonLock() : state_(ensure()) {}
    ~PythonLock() { PyGILState_Release(state_); }
    PythonLock(const PythonLock&) = delete;
    PythonLock& operator=(const PythonLock&) = delete;

private:
    static PyGILState_STATE ensure();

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
