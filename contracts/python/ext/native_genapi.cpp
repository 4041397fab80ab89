// Node maps and their nodes for the zrb package: lookup by name, the names
// of a map, typed values and text. Reading and writing a camera's features
// may wait for the camera: those calls run without the interpreter lock.
#include "native_genapi.h"

#include <cwchar>
#include <string>
#include <vector>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "native_support.h"
#include "py_ref.h"
#include "zrbBase/handle.h"

namespace Contracts::Python {
namespace {

// The arguments (handle, str).
bool handleAndTextOf(PyObject* args, void** handle, std::string* text) {
    // "s" gives UTF-8 text. The text is copied into *text only after the handle has also parsed.
    PyObject* handleArgument = nullptr;
    const char* utf8 = nullptr;
    if (PyArg_ParseTuple(args, "Os", &handleArgument, &utf8) == 0 ||
        !handleOf(handleArgument, handle)) {
        return false;
    }
    *text = utf8;
    return true;
}

PyObject* nodeMap(PyObject*, PyObject* args) {
    void* owner = nullptr;
    std::string name;
    if (!handleAndTextOf(args, &owner, &name)) {
        return nullptr;
    }
    void* map = nullptr;
    // The lookup runs with the lock held. Its status decides between a handle int and an
    // exception.
    const int32_t status = ZRCDriverGetNodeMap(owner, name.c_str(), &map);
    return handleOrKitError(status, map);
}

PyObject* nodeNames(PyObject*, PyObject* argument) {
    void* map = nullptr;
    if (!handleOf(argument, &map)) {
        return nullptr;
    }
    size_t count = 0;
    // The names are read by index after the count, each by the two-call pattern.
    if (const int32_t status = ZRGenApiNodeCount(map, &count); status < 0) {
        return raiseKitError(status);
    }
    PyRef names(PyList_New(0));
    for (size_t index = 0; names && index < count; ++index) {
        PyRef name(readText([&](char* buffer, size_t* size) {
            return ZRGenApiNodeName(map, index, buffer, size);
        }));
        // A failed read or append returns null with that failure's Python error set. The list
        // keeps its own reference to each name.
        if (!name || PyList_Append(names.get(), name.get()) < 0) {
            return nullptr;
        }
    }
    return names.release();
}

PyObject* node(PyObject*, PyObject* args) {
    void* map = nullptr;
    std::string name;
    if (!handleAndTextOf(args, &map, &name)) {
        return nullptr;
    }
    void* found = nullptr;
    const int32_t status = ZRGenApiGetNode(map, name.c_str(), &found);
    return handleOrKitError(status, found);
}

// A value read from a node by a kit call, as made by `make`.
template <class T, class Read, class Make>
PyObject* readValue(PyObject* argument, Read&& read, Make&& make) {
    void* handle = nullptr;
    if (!handleOf(argument, &handle)) {
        return nullptr;
    }
    T value{};
    const int32_t status = withoutLock([&] { return read(handle, &value); });
    return status < 0 ? raiseKitError(status) : make(value);
}

PyObject* nodeType(PyObject*, PyObject* argument) {
    // The type code is passed to Python unchanged as an int.
    return readValue<int32_t>(argument, ZRGenApiNodeType,
                              [](int32_t type) { return PyLong_FromLong(type); });
}

PyObject* getInteger(PyObject*, PyObject* argument) {
    return readValue<int64_t>(argument, ZRGenApiGetInteger,
                              [](int64_t value) { return PyLong_FromLongLong(value); });
}

PyObject* getFloat(PyObject*, PyObject* argument) {
    return readValue<double>(argument, ZRGenApiGetFloat,
                             [](double value) { return PyFloat_FromDouble(value); });
}

PyObject* getBoolean(PyObject*, PyObject* argument) {
    // Any non-zero result becomes True.
    return readValue<int32_t>(argument, ZRGenApiGetBoolean,
                              [](int32_t value) { return PyBool_FromLong(value); });
}

PyObject* setInteger(PyObject*, PyObject* args) {
    PyObject* handleArgument = nullptr;
    long long value = 0;
    void* handle = nullptr;
    if (!PyArg_ParseTuple(args, "OL", &handleArgument, &value) ||
        !handleOf(handleArgument, &handle)) {
        return nullptr;
    }
    // The parsed long long is handed to the kit setter, with the lock released during the write.
    return noneOrKitError(withoutLock([&] { return ZRGenApiSetInteger(handle, value); }));
}

PyObject* setFloat(PyObject*, PyObject* args) {
    PyObject* handleArgument = nullptr;
    double value = 0;
    void* handle = nullptr;
    if (!PyArg_ParseTuple(args, "Od", &handleArgument, &value) ||
        !handleOf(handleArgument, &handle)) {
        return nullptr;
    }
    return noneOrKitError(withoutLock([&] { return ZRGenApiSetFloat(handle, value); }));
}

PyObject* setBoolean(PyObject*, PyObject* args) {
    PyObject* handleArgument = nullptr;
    int value = 0;
    void* handle = nullptr;
    // "p" takes any object and stores its truth value as 0 or 1.
    if (!PyArg_ParseTuple(args, "Op", &handleArgument, &value) ||
        !handleOf(handleArgument, &handle)) {
        return nullptr;
    }
    return noneOrKitError(withoutLock([&] { return ZRGenApiSetBoolean(handle, value); }));
}

PyObject* execute(PyObject*, PyObject* argument) {
    void* handle = nullptr;
    if (!handleOf(argument, &handle)) {
        return nullptr;
    }
    return noneOrKitError(withoutLock([&] { return ZRGenApiExecute(handle); }));
}

PyObject* toString(PyObject*, PyObject* argument) {
    void* handle = nullptr;
    if (!handleOf(argument, &handle)) {
        return nullptr;
    }
    int32_t status = 0;
    // The wide-text two-call read runs without the lock. status keeps the code of the last call,
    // so a failure raises with the code that stopped the read.
    const auto text = withoutLock([&] {
        return zrbBase::readTwoCall<wchar_t>([&](wchar_t* buffer, size_t* length) {
            status = ZRGenApiToString(handle, buffer, length);
            return status >= 0;
        });
    });
    // An empty result means a call failed; raising waits until the lock is held again.
    if (!text) {
        return raiseKitError(status);
    }
    return PyUnicode_FromWideChar(text->data(), static_cast<Py_ssize_t>(text->size()));
}

PyObject* fromString(PyObject*, PyObject* args) {
    PyObject* handleArgument = nullptr;
    PyObject* textArgument = nullptr;
    void* handle = nullptr;
    if (!PyArg_ParseTuple(args, "OU", &handleArgument, &textArgument) ||
        !handleOf(handleArgument, &handle)) {
        return nullptr;
    }
    // PyUnicode_AsWideCharString returns a copy that must go to PyMem_Free. That free needs the
    // interpreter lock, so the text is copied into a std::wstring first. The copy is made and the
    // buffer freed before the lock is released.
    wchar_t* raw = PyUnicode_AsWideCharString(textArgument, nullptr);
    if (raw == nullptr) {
        return nullptr;
    }
    const std::wstring text(raw);
    PyMem_Free(raw);
    // The kit parses the wide text with the lock released.
    return noneOrKitError(withoutLock([&] { return ZRGenApiFromString(handle, text.c_str()); }));
}

}  // namespace

// The table ends with the null entry.
PyMethodDef genapiFunctions[] = {
    {"node_map", nodeMap, METH_VARARGS, "node_map(owner, name): the handle of a named node map."},
    {"node_names", nodeNames, METH_O, "node_names(map): the names of the map's nodes."},
    {"node", node, METH_VARARGS, "node(map, name): the handle of the node of that name."},
    {"node_type", nodeType, METH_O, "node_type(node): the node's type code."},
    {"node_get_integer", getInteger, METH_O, "node_get_integer(node): its integer value."},
    {"node_set_integer", setInteger, METH_VARARGS, "node_set_integer(node, value)."},
    {"node_get_float", getFloat, METH_O, "node_get_float(node): its float value."},
    {"node_set_float", setFloat, METH_VARARGS, "node_set_float(node, value)."},
    {"node_get_boolean", getBoolean, METH_O, "node_get_boolean(node): its boolean value."},
    {"node_set_boolean", setBoolean, METH_VARARGS, "node_set_boolean(node, value)."},
    {"node_execute", execute, METH_O, "node_execute(node): runs a command node."},
    {"node_to_string", toString, METH_O, "node_to_string(node): its value as text."},
    {"node_from_string", fromString, METH_VARARGS, "node_from_string(node, text): sets it."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace Contracts::Python
