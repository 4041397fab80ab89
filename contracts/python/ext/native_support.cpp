#include "native_support.h"

#include <cstdio>
#include <string>

#include "ZRBase.h"

namespace zrpy {

bool handleOf(PyObject* argument, void** handle) {
    *handle = PyLong_AsVoidPtr(argument);
    if (*handle == nullptr && PyErr_Occurred()) {
        return false;
    }
    if (*handle == nullptr) {
        PyErr_SetString(PyExc_ValueError, "handle must not be null");
        return false;
    }
    return true;
}

PyObject* raiseKitError(int32_t status) {
    int32_t code = 0;
    size_t size = 0;
    std::string text;
    if (ZRBReadError(&code, nullptr, &size) == ZRB_OK && size > 1) {
        text.resize(size);
        ZRBReadError(&code, text.data(), &size);
        text.resize(text.size() - 1);
    }
    if (text.empty()) {
        char fallback[48];
        std::snprintf(fallback, sizeof fallback, "kit call failed with code 0x%08x",
                      static_cast<unsigned>(status));
        text = fallback;
    }
    PyObject* type = PyExc_RuntimeError;
    switch (static_cast<uint32_t>(status)) {
        case 0x80000002u:
        case 0x8000001Du:
            type = PyExc_ValueError;
            break;
        case 0x80000030u:
            type = PyExc_IndexError;
            break;
        case 0x80000005u:
            type = PyExc_MemoryError;
            break;
        default:
            break;
    }
    PyErr_SetString(type, text.c_str());
    return nullptr;
}

}  // namespace zrpy
