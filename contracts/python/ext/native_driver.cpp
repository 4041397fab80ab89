// Devices and streams for the zrb package: discovery, opening, streams and
// acquisition. Blocking kit calls run without the interpreter lock, so a
// wait on one thread never stops another thread from aborting it.
#include "native_driver.h"

#include <string>
#include <utility>

#include "ZRCDriver.h"
#include "native_support.h"

namespace zrpy {
namespace {

// A text by the two-call pattern; false with the Python error set.
template <class Read>
bool readText(Read&& read, std::string& text) {
    size_t size = 0;
    if (const int32_t status = read(nullptr, &size); status < 0) {
        raiseKitError(status);
        return false;
    }
    text.assign(size, '\0');
    if (const int32_t status = read(text.data(), &size); status < 0) {
        raiseKitError(status);
        return false;
    }
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return true;
}

PyObject* discover(PyObject*, PyObject* args) {
    unsigned int flags = 0;
    if (!PyArg_ParseTuple(args, "I", &flags)) {
        return nullptr;
    }
    void* discovery = nullptr;
    if (const int32_t status = withoutLock([&] { return ZRCDriverDiscover(flags, &discovery); });
        status < 0) {
        return raiseKitError(status);
    }
    struct Release {
        void* handle;
        ~Release() { ZRBReleaseReference(handle); }
    } release{discovery};
    size_t count = 0;
    if (const int32_t status = ZRCDriverDiscoveryCount(discovery, &count); status < 0) {
        return raiseKitError(status);
    }
    PyObject* devices = PyList_New(0);
    for (size_t index = 0; devices != nullptr && index < count; ++index) {
        PyObject* items = PyTuple_New(ZRCDRIVER_INFO_TRANSPORT_LAYER_ID + 1);
        for (int32_t item = 0; items != nullptr && item <= ZRCDRIVER_INFO_TRANSPORT_LAYER_ID;
             ++item) {
            std::string text;
            PyObject* value = nullptr;
            if (readText(
                    [&](char* buffer, size_t* size) {
                        return ZRCDriverDiscoveryInfo(discovery, index, item, buffer, size);
                    },
                    text)) {
                value = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()),
                                             "replace");
            }
            if (value == nullptr) {
                Py_CLEAR(items);
                break;
            }
            PyTuple_SetItem(items, item, value);
        }
        if (items == nullptr || PyList_Append(devices, items) < 0) {
            Py_XDECREF(items);
            Py_CLEAR(devices);
            break;
        }
        Py_DECREF(items);
    }
    return devices;
}

PyObject* openDevice(PyObject*, PyObject* args) {
    const char* token = nullptr;
    if (!PyArg_ParseTuple(args, "s", &token)) {
        return nullptr;
    }
    void* device = nullptr;
    const std::string copy = token;
    const int32_t status = withoutLock([&] { return ZRCDriverOpenDevice(copy.c_str(), &device); });
    return status < 0 ? raiseKitError(status) : handleObject(device);
}

PyObject* deviceInfo(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    int item = 0;
    void* device = nullptr;
    if (!PyArg_ParseTuple(args, "Oi", &handle, &item) || !handleOf(handle, &device)) {
        return nullptr;
    }
    std::string text;
    if (!readText([&](char* buffer,
                      size_t* size) { return ZRCDriverDeviceInfo(device, item, buffer, size); },
                  text)) {
        return nullptr;
    }
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

PyObject* streamCount(PyObject*, PyObject* argument) {
    void* device = nullptr;
    if (!handleOf(argument, &device)) {
        return nullptr;
    }
    const int32_t count = ZRCDriverStreamCount(device);
    return count < 0 ? raiseKitError(count) : PyLong_FromLong(count);
}

PyObject* isDevice(PyObject*, PyObject* argument) {
    void* device = nullptr;
    if (!handleOf(argument, &device)) {
        return nullptr;
    }
    const bool answer = ZRCDriverStreamCount(device) >= 0;
    ZRBClearError();
    return PyBool_FromLong(answer);
}

PyObject* isStream(PyObject*, PyObject* argument) {
    void* stream = nullptr;
    if (!handleOf(argument, &stream)) {
        return nullptr;
    }
    void* engine = nullptr;
    const bool answer = ZRCDriverGetEngine(stream, &engine) >= 0;
    if (engine != nullptr) {
        ZRBReleaseReference(engine);
    }
    ZRBClearError();
    return PyBool_FromLong(answer);
}

PyObject* getStream(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    int index = 0;
    void* device = nullptr;
    if (!PyArg_ParseTuple(args, "Oi", &handle, &index) || !handleOf(handle, &device)) {
        return nullptr;
    }
    void* stream = nullptr;
    const int32_t status = ZRCDriverGetStream(device, index, &stream);
    return status < 0 ? raiseKitError(status) : handleObject(stream);
}

PyObject* registerFlowSetPool(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    int count = 0;
    void* stream = nullptr;
    if (!PyArg_ParseTuple(args, "Oi", &handle, &count) || !handleOf(handle, &stream)) {
        return nullptr;
    }
    const int32_t status = ZRCDriverRegisterFlowSetPool(stream, count);
    if (status < 0) {
        return raiseKitError(status);
    }
    Py_RETURN_NONE;
}

template <int32_t (*Operation)(ZRBHandle)>
PyObject* streamOperation(PyObject*, PyObject* argument) {
    void* stream = nullptr;
    if (!handleOf(argument, &stream)) {
        return nullptr;
    }
    const int32_t status = withoutLock([&] { return Operation(stream); });
    if (status < 0) {
        return raiseKitError(status);
    }
    Py_RETURN_NONE;
}

PyObject* isRunning(PyObject*, PyObject* argument) {
    void* stream = nullptr;
    if (!handleOf(argument, &stream)) {
        return nullptr;
    }
    return PyBool_FromLong(ZRCDriverStreamIsRunning(stream) != 0);
}

PyObject* wait(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    long long timeout = 0;
    void* stream = nullptr;
    if (!PyArg_ParseTuple(args, "OL", &handle, &timeout) || !handleOf(handle, &stream)) {
        return nullptr;
    }
    void* composite = nullptr;
    const int32_t status =
        withoutLock([&] { return ZRCDriverStreamWait(stream, timeout, &composite); });
    if (status < 0) {
        return raiseKitError(status);
    }
    PyObject* image = composite != nullptr ? handleObject(composite) : PyLong_FromLong(0);
    return image != nullptr ? Py_BuildValue("(iN)", status, image) : nullptr;
}

PyMethodDef methods[] = {
    {"discover", discover, METH_VARARGS,
     "discover(flags): a list of tuples of the nine information items of each device."},
    {"open_device", openDevice, METH_VARARGS, "open_device(access_token): a device handle."},
    {"device_info", deviceInfo, METH_VARARGS, "device_info(handle, item): an information text."},
    {"is_device", isDevice, METH_O, "is_device(handle): whether the kit object is a device."},
    {"is_stream", isStream, METH_O, "is_stream(handle): whether the kit object is a stream."},
    {"stream_count", streamCount, METH_O, "stream_count(device): the number of streams."},
    {"get_stream", getStream, METH_VARARGS, "get_stream(device, index): a stream handle."},
    {"register_flow_set_pool", registerFlowSetPool, METH_VARARGS,
     "register_flow_set_pool(stream, count): adds a pool of buffers."},
    {"acquisition_start", streamOperation<ZRCDriverAcquisitionStart>, METH_O,
     "acquisition_start(stream): starts the engine, then the data stream."},
    {"acquisition_stop", streamOperation<ZRCDriverAcquisitionStop>, METH_O,
     "acquisition_stop(stream): stops the data stream, then the engine."},
    {"acquisition_abort", streamOperation<ZRCDriverAcquisitionAbort>, METH_O,
     "acquisition_abort(stream): aborts data stream and engine, ending pending waits."},
    {"stream_is_running", isRunning, METH_O, "stream_is_running(stream): whether it runs."},
    {"stream_wait", wait, METH_VARARGS,
     "stream_wait(stream, timeout_ms): (status, composite handle or 0)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

int addDriverFunctions(PyObject* module) {
    return PyModule_AddFunctions(module, methods);
}

}  // namespace zrpy
