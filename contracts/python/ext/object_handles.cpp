/*
 * Wraps Python objects in kit handles of two registered types, plain objects and contexts, each
 * held in a PythonBox. makeHandle publishes a box and hands out its handle. Lookups check the
 * handle's type and turn a null, unknown or wrong-typed handle into a kit exception that names the
 * argument. A box drops its Python reference when destroyed, but only while the interpreter is
 * still initialised.
 */
#include "object_handles.h"

#include <new>
#include <string>

#include "ZRBase.h"
#include "python_lock.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {
namespace {

// The type is registered once, on first use; the initialisation of a static local runs only once
// even across threads.
ZRBTypeId objectType() {
    static const ZRBTypeId id = ZRBRegisterType("ZRPyObject");
    return id;
}

ZRBTypeId contextType() {
    static const ZRBTypeId id = ZRBRegisterType("ZRPyContext");
    return id;
}

void* makeHandle(ZRBTypeId type, PyRef object) {
    try {
        // A kit allocation failure is thrown again as std::bad_alloc. Any other kit exception
        // becomes a runtime_error with a fixed text.
        return zrbBase::publish<PythonBox>(type, std::move(object)).handle.release();
    } catch (const zrbBase::bad_alloc&) {
        throw std::bad_alloc();  // reported as every failed allocation of an entry
    } catch (const zrbBase::exception&) {
        throw zrbBase::runtime_error("failed to attach a Python object to a handle");
    }
}

zrbBase::ObjectRef<PythonBox> boxOf(void* handle, ZRBTypeId type, const std::string& what,
                                    const char* kind) {
    // The result starts as Found and is overwritten by the lookup. Null, unknown and wrong-type
    // outcomes each throw their own error.
    zrbBase::LookupResult result = zrbBase::LookupResult::Found;
    auto box = zrbBase::lookUp<PythonBox>(handle, type, &result);
    if (result == zrbBase::LookupResult::NullHandle) {
        throw zrbBase::invalid_argument(what + " must not be null");
    }
    if (result == zrbBase::LookupResult::UnknownHandle) {
        throw zrbBase::handle_error(what + " is not a valid handle");
    }
    if (result != zrbBase::LookupResult::Found) {
        throw zrbBase::handle_error(what + " is not " + kind);
    }
    return box;
}

}  // namespace

PythonBox::~PythonBox() {
    // Past interpreter shutdown the object is gone with the interpreter.
    if (object_ != nullptr && Py_IsInitialized()) {
        PythonLock lock;
        Py_DECREF(object_);
    }
}

void* makeObjectHandle(PyRef object) {
    return makeHandle(objectType(), std::move(object));
}

void* makeContextHandle(PyRef globals) {
    return makeHandle(contextType(), std::move(globals));
}

zrbBase::ObjectRef<PythonBox> objectBoxOf(void* handle, const char* what) {
    return boxOf(handle, objectType(), what, "a Python object");
}

PyRef objectOf(void* handle, const char* what) {
    return PyRef::borrowed(objectBoxOf(handle, what)->object());
}

// A handle of the object type fails here as not a Python context, because only the context type
// matches.
PyRef contextGlobalsOf(void* handle) {
    return PyRef::borrowed(boxOf(handle, contextType(), "context", "a Python context")->object());
}

}  // namespace Contracts::Python
