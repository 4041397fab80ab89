// Devices and streams for the zrb package: discovery, opening, streams and
// acquisition. Blocking kit calls run without the interpreter lock, so a
// wait on one thread never stops another thread from aborting it.
#include "native_driver.h"

#include <string>
#include <utility>

#include "ZRCDriver.h"
#include "native_support.h"
#include "zrbBase/handle.h"

namespace Contracts::Python {
namespace {

// Discovery runs without the interpreter lock. Each device becomes one tuple whose slots hold
// information items 0 through ZRCDRIVER_INFO_TRANSPORT_LAYER_ID, read by the two-call pattern.
PyObject* discover(PyObject*, PyObject* args) {
    unsigned int flags = 0;
    if (!PyArg_ParseTuple(args, "I", &flags)) {
        return nullptr;
    }
    zrbBase::Handle discovery;
    if (const int32_t status =
            withoutLock([&] { return ZRCDriverDiscover(flags, discovery.out()); });
        status < 0) {
        return raiseKitError(status);
    }
    size_t count = 0;
    // The count and the per-item reads run with the lock held; a negative status is raised as a
    // kit error.
    if (const int32_t status = ZRCDriverDiscoveryCount(discovery.get(), &count); status < 0) {
        return raiseKitError(status);
    }
    // If the empty list cannot be made, the loop never runs and null is returned with the error
    // set.
    PyObject* devices = PyList_New(0);
    for (size_t index = 0; devices != nullptr && index < count; ++index) {
        // The tuple size is the last item id plus one, so every item id from 0 up to it has its
        // own slot.
        PyObject* items = PyTuple_New(ZRCDRIVER_INFO_TRANSPORT_LAYER_ID + 1);
        for (int32_t item = 0; items != nullptr && item <= ZRCDRIVER_INFO_TRANSPORT_LAYER_ID;
             ++item) {
            PyObject* value = readText([&](char* buffer, size_t* size) {
                return ZRCDriverDiscoveryInfo(discovery.get(), index, item, buffer, size);
            });
            // readText has already set the exception. Clearing the tuple makes the check below
            // drop the whole list as well.
            if (value == nullptr) {
                Py_CLEAR(items);
                break;
            }
            // PyTuple_SetItem steals value's reference, so value needs no release here.
            PyTuple_SetItem(items, item, value);
        }
        // PyList_Append takes its own reference, so the tuple's reference is dropped on success.
        // On failure the tuple and the list are both released and null is returned.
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
    // The open runs on a copied token with the lock released. Its handle comes back as an int, or
    // the status is raised.
    const int32_t status = withoutLock([&] { return ZRCDriverOpenDevice(copy.c_str(), &device); });
    return handleOrKitError(status, device);
}

PyObject* deviceInfo(PyObject*, PyObject* args) {
    void* device = nullptr;
    int item = 0;
    if (!handleAndNumberOf(args, &device, &item)) {
        return nullptr;
    }
    return readText([&](char* buffer, size_t* size) {
        return ZRCDriverDeviceInfo(device, item, buffer, size);
    });
}

PyObject* streamCount(PyObject*, PyObject* argument) {
    void* device = nullptr;
    if (!handleOf(argument, &device)) {
        return nullptr;
    }
    const int32_t count = ZRCDriverStreamCount(device);
    // A negative result is a kit status, not a count.
    return count < 0 ? raiseKitError(count) : PyLong_FromLong(count);
}

PyObject* isDevice(PyObject*, PyObject* argument) {
    void* device = nullptr;
    if (!handleOf(argument, &device)) {
        return nullptr;
    }
    // A successful stream count is the test for a device. ZRBClearError discards the recorded
    // failure, so a later raised error does not carry this probe's text.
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
    // Getting an engine is the test for a stream. An engine that was handed out holds a reference,
    // which is dropped at once.
    const bool answer = ZRCDriverGetEngine(stream, &engine) >= 0;
    if (engine != nullptr) {
        ZRBReleaseReference(engine);
    }
    ZRBClearError();
    return PyBool_FromLong(answer);
}

PyObject* getStream(PyObject*, PyObject* args) {
    void* device = nullptr;
    int index = 0;
    if (!handleAndNumberOf(args, &device, &index)) {
        return nullptr;
    }
    void* stream = nullptr;
    const int32_t status = ZRCDriverGetStream(device, index, &stream);
    return handleOrKitError(status, stream);
}

PyObject* registerFlowSetPool(PyObject*, PyObject* args) {
    void* stream = nullptr;
    int count = 0;
    if (!handleAndNumberOf(args, &stream, &count)) {
        return nullptr;
    }
    return noneOrKitError(ZRCDriverRegisterFlowSetPool(stream, count));
}

// Each instance wraps one kit stream operation. The call runs without the lock, so an abort from
// another thread can reach a wait in progress.
template <int32_t (*Operation)(ZRBHandle)>
PyObject* streamOperation(PyObject*, PyObject* argument) {
    void* stream = nullptr;
    if (!handleOf(argument, &stream)) {
        return nullptr;
    }
    return noneOrKitError(withoutLock([&] { return Operation(stream); }));
}

PyObject* wait(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    long long timeout = 0;
    void* stream = nullptr;
    // The timeout is parsed as long long ("L") and passed to the wait as given.
    if (!PyArg_ParseTuple(args, "OL", &handle, &timeout) || !handleOf(handle, &stream)) {
        return nullptr;
    }
    void* composite = nullptr;
    const int32_t status =
        withoutLock([&] { return ZRCDriverStreamWait(stream, timeout, &composite); });
    // Only a negative status is an error. Any other status is returned to Python alongside the
    // image.
    if (status < 0) {
        return raiseKitError(status);
    }
    // The composite handle becomes an int the caller owns. The int 0 means the wait handed back no
    // composite.
    PyObject* image = composite != nullptr ? handleObject(composite) : PyLong_FromLong(0);
    // "N" steals image's reference; if image is null, the error is already set and null is
    // returned.
    return image != nullptr ? Py_BuildValue("(iN)", status, image) : nullptr;
}

}  // namespace

// The null entry ends the table, as PyModule_AddFunctions requires.
PyMethodDef driverFunctions[] = {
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
    {"stream_is_running", kitFlag<ZRCDriverStreamIsRunning>, METH_O,
     "stream_is_running(stream): whether it runs."},
    {"stream_wait", wait, METH_VARARGS,
     "stream_wait(stream, timeout_ms): (status, composite handle or 0)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace Contracts::Python
