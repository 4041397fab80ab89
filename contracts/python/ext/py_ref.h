// An owned Python reference. Create, copy and destroy only while holding the
// interpreter lock.
#pragma once

#include "python_api.h"

#include <utility>

namespace Contracts::Python {

class PyRef {
public:
    PyRef() = default;
    // Takes over a new reference (may be null).
    explicit PyRef(PyObject* owned) : object_(owned) {}
    static PyRef borrowed(PyObject* object) {
        Py_XINCREF(object);
        return PyRef(object);
    }
    PyRef(const PyRef& other) : object_(other.object_) { Py_XINCREF(object_); }
    PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    PyRef& operator=(PyRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~PyRef() { Py_XDECREF(object_); }

    PyObject* get() const { return object_; }
    PyObject* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    PyObject* object_ = nullptr;
};

}  // namespace Contracts::Python
