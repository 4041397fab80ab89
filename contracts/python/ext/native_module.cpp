// The Python side of this module: the zrb package imports it (as _zrb or
// _zrb_311, one binary under two names) for the kit functions behind its
// images, devices and streams. Handles cross as Python ints.
#include "python_api.h"

#include "ZRBase.h"
#include "native_driver.h"
#include "native_genapi.h"
#include "native_image.h"
#include "native_support.h"

namespace {

PyObject* share(PyObject*, PyObject* argument) {
    void* handle = PyLong_AsVoidPtr(argument);
    if (handle == nullptr && PyErr_Occurred()) {
        return nullptr;
    }
    if (ZRBAddReference(handle) < 0) {
        PyErr_SetString(PyExc_ValueError, "invalid kit handle");
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* release(PyObject*, PyObject* argument) {
    void* handle = PyLong_AsVoidPtr(argument);
    if (handle == nullptr) {
        if (PyErr_Occurred()) {
            return nullptr;
        }
        Py_RETURN_NONE;
    }
    // The last release may dispose a stream (which stops its acquisition)
    // or a Python value (which takes the interpreter lock itself).
    if (Contracts::Python::withoutLock([&] { return ZRBReleaseReference(handle); }) < 0) {
        PyErr_SetString(PyExc_ValueError, "invalid kit handle");
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* liveHandles(PyObject*, PyObject*) {
    return PyLong_FromSize_t(ZRBLiveHandleCount());
}

PyMethodDef baseMethods[] = {
    {"share", share, METH_O, "share(handle): adds a reference to a kit object."},
    {"release", release, METH_O, "release(handle): drops a reference to a kit object."},
    {"live_handles", liveHandles, METH_NOARGS, "live_handles(): the number of live kit objects."},
    {nullptr, nullptr, 0, nullptr},
};

int addFunctions(PyObject* module) {
    for (PyMethodDef* functions :
         {baseMethods, Contracts::Python::imageFunctions, Contracts::Python::driverFunctions,
          Contracts::Python::genapiFunctions}) {
        if (PyModule_AddFunctions(module, functions) < 0) {
            return -1;
        }
    }
    return 0;
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(addFunctions)},
    {0, nullptr},
};

// The one module under either of its names.
PyModuleDef definitionNamed(const char* name) {
    return {PyModuleDef_HEAD_INIT,
            name,
            "Kit functions behind the zrb package.",
            0,
            nullptr,
            slots,
            nullptr,
            nullptr,
            nullptr};
}

PyModuleDef definitionBefore312 = definitionNamed("_zrb_311");
PyModuleDef definition = definitionNamed("_zrb");

}  // namespace

extern "C" {

PyMODINIT_FUNC PyInit__zrb_311(void) {
    return PyModuleDef_Init(&definitionBefore312);
}
PyMODINIT_FUNC PyInit__zrb(void) {
    return PyModuleDef_Init(&definition);
}

}  // extern "C"
