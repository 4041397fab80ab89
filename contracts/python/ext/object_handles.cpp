#include "object_handles.h"

#include <memory>
#include <string>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"
#include "entry_error.h"
#include "python_lock.h"

namespace zrpy {
namespace {

ZRBTypeId objectType() {
    static const ZRBTypeId id = ZRBRegisterType("ZRPyObject");
    return id;
}

ZRBTypeId contextType() {
    static const ZRBTypeId id = ZRBRegisterType("ZRPyContext");
    return id;
}

// Lives in the handle's object block.
class PythonBox final : public ZRB::IDisposableType {
public:
    PythonBox(ZRBTypeId type, PyObject* owned) : type_(type), object_(owned) {}

    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) override {
        if (count == nullptr) {
            return ZRB_E_INVALIDARG;
        }
        if (entries != nullptr && *count >= 1) {
            entries[0] = {type_, this};
        }
        *count = 1;
        return ZRB_OK;
    }

    void Dispose() override {
        // Past interpreter shutdown the object is gone with the interpreter.
        if (object_ != nullptr && Py_IsInitialized()) {
            PythonLock lock;
            Py_DECREF(object_);
        }
        std::destroy_at(this);
    }

    PyObject* object() const { return object_; }
    PyObject* take() { return std::exchange(object_, nullptr); }

private:
    ZRBTypeId type_;
    PyObject* object_;
};

void* makeHandle(ZRBTypeId type, PyRef object) {
    void* block = nullptr;
    ZRBHandle handle = ZRBAllocateObject(sizeof(PythonBox), &block);
    if (handle == nullptr) {
        throw std::bad_alloc();
    }
    auto* box = std::construct_at(static_cast<PythonBox*>(block), type, object.release());
    if (ZRBAttachObject(handle, box) < 0) {
        PyRef dropped(box->take());
        std::destroy_at(box);
        ZRBReleaseReference(handle);
        throw EntryError(kFail, "failed to attach a Python object to a handle");
    }
    return handle;
}

PyObject* lookUp(void* handle, ZRBTypeId type, const std::string& what, const char* kind) {
    if (handle == nullptr) {
        throw EntryError(kInvalidArgument, what + " must not be null");
    }
    void* box = nullptr;
    const int32_t status = ZRBQueryInterface(handle, type, &box);
    if (status == ZRB_E_HANDLE) {
        throw EntryError(kInvalidHandle, what + " is not a valid handle");
    }
    if (status < 0 || box == nullptr) {
        throw EntryError(kInvalidHandle, what + " is not " + kind);
    }
    return static_cast<PythonBox*>(box)->object();
}

}  // namespace

void* makeObjectHandle(PyRef object) {
    return makeHandle(objectType(), std::move(object));
}

void* makeContextHandle(PyRef globals) {
    return makeHandle(contextType(), std::move(globals));
}

PyObject* borrowedObjectOf(void* handle, const char* what) {
    return lookUp(handle, objectType(), what, "a Python object");
}

PyRef objectOf(void* handle, const char* what) {
    return PyRef::borrowed(borrowedObjectOf(handle, what));
}

PyRef contextGlobalsOf(void* handle) {
    return PyRef::borrowed(lookUp(handle, contextType(), "context", "a Python context"));
}

}  // namespace zrpy
