// The 17 entries. Each validates its arguments, does its work under the
// interpreter lock and turns every failure into a recorded code.
#include "python_api.h"

#include <string>

#include "ZRPyExtension.h"
#include "interpreter.h"
#include "object_handles.h"
#include "python_error.h"
#include "python_lock.h"
#include "run_entry.h"
#include "text_arguments.h"
#include "value_codes.h"
#include "zrbBase/exception.h"

using namespace Contracts::Python;

namespace {

// A null out pointer fails with invalid_argument. Otherwise the target is value-initialised before
// any work starts, so the caller sees null if a later step throws.
template <class T>
T* requireOut(T* out, const char* what) {
    if (out == nullptr) {
        throw zrbBase::invalid_argument(std::string(what) + " must not be null");
    }
    *out = T{};
    return out;
}

// Looks a name up the way Python does: the context's globals first, then the __builtins__ mapping
// stored in them. Only a KeyError leads to the fallback. Any other failure remains set, and
// checked turns it into a thrown Python error.
template <class Text>
int32_t getItem(void* context, const Text* name, void** object) {
    return runEntry([&] {
        requireOut(object, "object");
        withPython([&] {
            PyRef globals = contextGlobalsOf(context);
            PyRef key = textOf(name, "name");
            PyRef value(PyObject_GetItem(globals.get(), key.get()));
            if (!value && PyErr_ExceptionMatches(PyExc_KeyError)) {
                PyErr_Clear();
                PyRef builtins(PyMapping_GetItemString(globals.get(), "__builtins__"));
                // When globals has no __builtins__, value stays empty and a KeyError is left set,
                // so the check below reports the name as undefined, the same as a name missing
                // from both.
                value = builtins ? PyRef(PyObject_GetItem(builtins.get(), key.get())) : PyRef();
                if (!value && PyErr_ExceptionMatches(PyExc_KeyError)) {
                    PyErr_Clear();
                    throw zrbBase::out_of_range("name '" + utf8Of(key.get()) +
                                                "' is not defined in the context");
                }
            }
            *object = makeObjectHandle(checked(value.release()));
        });
    });
}

// Appends path to sys.path only when it is not already there, so repeated calls leave a single
// entry.
template <class Text>
int32_t sysPathAppend(void* context, const Text* path) {
    return runEntry([&] {
        withPython([&] {
            // The returned globals are discarded; only the call on context is needed here.
            contextGlobalsOf(context);
            PyRef folder = textOf(path, "path");
            // Borrowed, so it is not wrapped in an owning PyRef.
            PyObject* sysPath = PySys_GetObject("path");  // borrowed
            if (sysPath == nullptr || !PyList_Check(sysPath)) {
                throw zrbBase::invalid_state("sys.path is not a list");
            }
            // PySequence_Contains returns -1 on error, 0 when absent and 1 when present;
            // checkStatus throws on -1.
            const int present = PySequence_Contains(sysPath, folder.get());
            checkStatus(present);
            if (present == 0) {
                checkStatus(PyList_Append(sysPath, folder.get()));
            }
        });
    });
}

// Narrow code goes to the compiler byte for byte with no conversion, while wide code goes through
// a str object and strict UTF-8 encoding.
std::string codeText(const char* code) {
    if (code == nullptr) {
        throw zrbBase::invalid_argument("code must not be null");
    }
    return code;
}

std::string codeText(const ZRPYWChar* code) {
    PyRef text = textOf(code, "code");
    return strictUtf8Of(text.get());
}

// With a result pointer, the code is compiled as a single expression and its value is returned;
// without one, it is compiled as statements and their value is dropped. So "1 + 1" needs result,
// and "x = 1" needs result to be null. Locals default to the context's globals, but any mapping is
// accepted.
template <class Text>
int32_t eval(void* context, const Text* code, void* locals, void** result) {
    return runEntry([&] {
        // result may be null here, so it is cleared directly instead of through requireOut.
        if (result != nullptr) {
            *result = nullptr;
        }
        withPython([&] {
            PyRef globals = contextGlobalsOf(context);
            PyRef localScope = locals != nullptr ? objectOf(locals, "locals") : globals;
            if (!PyMapping_Check(localScope.get())) {
                throw zrbBase::invalid_argument("locals must be a mapping, not '" +
                                                typeNameOf(localScope.get()) + "'");
            }
            const std::string source = codeText(code);
            PyRef compiled = checked(Py_CompileString(
                source.c_str(), "<string>", result != nullptr ? Py_eval_input : Py_file_input));
            PyRef value = checked(PyEval_EvalCode(compiled.get(), globals.get(), localScope.get()));
            if (result != nullptr) {
                *result = makeObjectHandle(std::move(value));
            }
        });
    });
}

template <class Text>
int32_t import(void* context, const Text* name, void** module) {
    return runEntry([&] {
        requireOut(module, "module");
        withPython([&] {
            // The returned globals are discarded; only the call on context is needed before
            // importing.
            contextGlobalsOf(context);
            PyRef moduleName = textOf(name, "module name");
            *module = makeObjectHandle(checked(PyImport_Import(moduleName.get())));
        });
    });
}

// Reads one attribute of the object by name and returns it as a new object handle.
template <class Text>
int32_t getAttribute(void* object, const Text* name, void** attribute) {
    return runEntry([&] {
        requireOut(attribute, "attribute");
        withPython([&] {
            PyRef owner = objectOf(object, "object");
            PyRef attributeName = textOf(name, "attribute name");
            *attribute =
                makeObjectHandle(checked(PyObject_GetAttr(owner.get(), attributeName.get())));
        });
    });
}

// The index becomes a Python int, so lists and tuples index by position while mappings look it up
// as an integer key.
PyRef indexObject(std::size_t index) {
    return checked(PyLong_FromSize_t(index));
}

}  // namespace

extern "C" {

// Every call adds a reference to the same shared context handle.
int32_t _ZRPYSCreateOrGetContext(const char* executable, const char* basePrefix, const char* prefix,
                                 const PythonVersion* version, void** context) {
    return runEntry([&] {
        requireOut(context, "context");
        *context = createOrGetContext(executable, basePrefix, prefix, version);
    });
}

// Each narrow/wide pair calls the same template; only the textOf overload that converts the text
// differs.
int32_t _ZRPYSContextGetItem(void* context, const char* name, void** object) {
    return getItem(context, name, object);
}

int32_t _ZRPYSContextGetItemW(void* context, const ZRPYWChar* name, void** object) {
    return getItem(context, name, object);
}

int32_t _ZRPYSContextSysPathAppend(void* context, const char* path) {
    return sysPathAppend(context, path);
}

int32_t _ZRPYSContextSysPathAppendW(void* context, const ZRPYWChar* path) {
    return sysPathAppend(context, path);
}

int32_t _ZRPYSContextEval(void* context, const char* code, void* locals, void** result) {
    return eval(context, code, locals, result);
}

int32_t _ZRPYSContextEvalW(void* context, const ZRPYWChar* code, void* locals, void** result) {
    return eval(context, code, locals, result);
}

int32_t _ZRPYSContextImport(void* context, const char* name, void** module) {
    return import(context, name, module);
}

int32_t _ZRPYSContextImportW(void* context, const ZRPYWChar* name, void** module) {
    return import(context, name, module);
}

int32_t _ZRPYSObjGetAttribute(void* object, const char* name, void** attribute) {
    return getAttribute(object, name, attribute);
}

int32_t _ZRPYSObjGetAttributeW(void* object, const ZRPYWChar* name, void** attribute) {
    return getAttribute(object, name, attribute);
}

// A null args calls the function with no arguments. A list is converted to a tuple first, and any
// other type that is not a tuple is rejected before the call.
int32_t _ZRPYSObjRun(void* callable, void* args, void** result) {
    return runEntry([&] {
        requireOut(result, "result");
        withPython([&] {
            PyRef function = objectOf(callable, "callable");
            if (!PyCallable_Check(function.get())) {
                throw zrbBase::invalid_argument("an object of type '" + typeNameOf(function.get()) +
                                                "' is not callable");
            }
            PyRef arguments;
            if (args != nullptr) {
                arguments = objectOf(args, "arguments");
                if (PyList_Check(arguments.get())) {
                    arguments = checked(PySequence_Tuple(arguments.get()));
                } else if (!PyTuple_Check(arguments.get())) {
                    throw zrbBase::invalid_argument("arguments must be a tuple, not '" +
                                                    typeNameOf(arguments.get()) + "'");
                }
            }
            *result =
                makeObjectHandle(checked(PyObject_CallObject(function.get(), arguments.get())));
        });
    });
}

// PyObject_Size returns -1 on failure, and checkStatus throws on it, so count never receives a
// negative value cast to size_t.
int32_t _ZRPYSObjElementCount(void* object, size_t* count) {
    return runEntry([&] {
        requireOut(count, "count");
        withPython([&] {
            PyRef container = objectOf(object, "object");
            const Py_ssize_t size = PyObject_Size(container.get());
            checkStatus(size < 0 ? -1 : 0);
            *count = static_cast<size_t>(size);
        });
    });
}

// A tuple is filled in place, after a bounds check, and only while its reference count is 1.
// PyTuple_SetItem steals the element reference, hence release(). Any other container goes through
// PyObject_SetItem with an int key, which does not steal, so element keeps its own reference.
int32_t _ZRPYSObjElementSet(void* container, size_t index, void* value) {
    return runEntry([&] {
        withPython([&] {
            PyRef element = objectOf(value, "value");
            // A tuple may be filled only while its handle holds the only
            // reference: Python code never sees a tuple change.
            const auto box = objectBoxOf(container, "container");
            PyObject* target = box->object();
            if (PyTuple_Check(target)) {
                const auto size = static_cast<size_t>(PyTuple_Size(target));
                if (index >= size) {
                    throw zrbBase::out_of_range("tuple index " + std::to_string(index) +
                                                " out of range (size " + std::to_string(size) +
                                                ")");
                }
                if (Py_REFCNT(target) != 1) {
                    throw zrbBase::invalid_state("the tuple is in use and can no longer change");
                }
                checkStatus(
                    PyTuple_SetItem(target, static_cast<Py_ssize_t>(index), element.release()));
                return;
            }
            PyRef owner = PyRef::borrowed(target);
            PyRef key = indexObject(index);
            checkStatus(PyObject_SetItem(owner.get(), key.get(), element.get()));
        });
    });
}

// Uses the generic item lookup, so a dict is read by integer key and a list or tuple by position.
int32_t _ZRPYSObjElementGet(void* container, size_t index, void** element) {
    return runEntry([&] {
        requireOut(element, "element");
        withPython([&] {
            PyRef owner = objectOf(container, "container");
            PyRef key = indexObject(index);
            *element = makeObjectHandle(checked(PyObject_GetItem(owner.get(), key.get())));
        });
    });
}

// The context is checked before any object is created, and the value is built from type, data and
// size by createValue.
int32_t _ZRPYSCreateObj(void* context, int32_t type, const void* data, size_t size, void** object) {
    return runEntry([&] {
        requireOut(object, "object");
        withPython([&] {
            contextGlobalsOf(context);
            *object = makeObjectHandle(createValue(type, data, size));
        });
    });
}

// Only type and size are checked here; the outs are not reset first, and convertToBuffer fills
// them.
int32_t _ZRPYSObjToBuffer(void* object, int32_t* type, void* buffer, size_t* size) {
    return runEntry([&] {
        if (type == nullptr || size == nullptr) {
            throw zrbBase::invalid_argument("type and size must not be null");
        }
        withPython([&] {
            PyRef value = objectOf(object, "object");
            convertToBuffer(value.get(), type, buffer, size);
        });
    });
}

}  // extern "C"
