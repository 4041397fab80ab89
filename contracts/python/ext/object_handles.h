// Contexts and Python objects cross the entries as kit handles: each handle
// owns one Python reference, dropped under the interpreter lock when its last
// kit reference is released.
#pragma once

#include "python_api.h"

#include "ZRB/IDisposableType.h"
#include "py_ref.h"
#include "zrbBase/published_object.h"

namespace Contracts::Python {

// What a handle's block holds: the one Python reference of the handle.
class PythonBox : public ZRB::IDisposableType {
public:
    explicit PythonBox(PyRef object) : object_(object.release()) {}
    ~PythonBox() override;
    PythonBox(const PythonBox&) = delete;
    PythonBox& operator=(const PythonBox&) = delete;

    PyObject* object() const { return object_; }

private:
    PyObject* object_;
};

// All of these need the interpreter lock.
void* makeObjectHandle(PyRef object);
void* makeContextHandle(PyRef globals);

// The object behind a handle, as a new reference; `what` names the argument
// in the error text.
PyRef objectOf(void* handle, const char* what);
// The same without a new Python reference: the box keeps the handle, and
// with it the object, alive for as long as the result is held.
zrbBase::ObjectRef<PythonBox> objectBoxOf(void* handle, const char* what);
PyRef contextGlobalsOf(void* handle);

}  // namespace Contracts::Python
