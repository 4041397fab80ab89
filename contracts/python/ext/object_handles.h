// Contexts and Python objects cross the entries as kit handles: each handle
// owns one Python reference, dropped under the interpreter lock when its last
// kit reference is released.
#pragma once

#include "python_api.h"

#include "py_ref.h"

namespace zrpy {

// All of these need the interpreter lock.
void* makeObjectHandle(PyRef object);
void* makeContextHandle(PyRef globals);

// The object behind a handle, as a new reference; `what` names the argument
// in the error text.
PyRef objectOf(void* handle, const char* what);
// The same without a new reference: valid only while the lock is held and no
// Python code runs (which could release a handle on another thread).
PyObject* borrowedObjectOf(void* handle, const char* what);
PyRef contextGlobalsOf(void* handle);

}  // namespace zrpy
