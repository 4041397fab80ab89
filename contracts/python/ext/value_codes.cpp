/*
 * Maps the kit's value type codes to Python objects and back. createValue reads a raw buffer for a
 * code and builds a bool, a str, a tuple of None, a zrb Point2D or RectLT, or a zrb wrapper made
 * from a kit handle by the package's _from_kit_handle. convertToBuffer goes the other way: valueOf
 * picks the code, either the requested one or one derived from the object, and builds a Value
 * holding the bytes and any handle. The bytes are copied out after a size check. Python failures
 * surface as PythonErrorSet, bad input as invalid_argument.
 */
#include "value_codes.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "ZRPyExtension.h"
#include "python_error.h"
#include "text_arguments.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {
namespace {

// Error texts show codes in hexadecimal; code 0x1234 gives "0x1234".
std::string hex(int32_t type) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(type));
    return text;
}

// Both image codes count as one kind, so handleValue accepts either one where the other was asked
// for.
bool isImageCode(int32_t type) {
    return type == ZRPY_TYPE_IMAGE || type == ZRPY_TYPE_STREAMIMAGE;
}

bool isHandleCode(int32_t type) {
    return isImageCode(type) || type == ZRPY_TYPE_DEVICE || type == ZRPY_TYPE_STREAM;
}

// The null check comes first, so data is refused when null even when the needed size is 0;
// wideText relies on this.
void requireSize(int32_t type, const void* data, std::size_t size, std::size_t needed) {
    if (data == nullptr) {
        throw zrbBase::invalid_argument("data must not be null for type code " + hex(type));
    }
    if (size < needed) {
        throw zrbBase::invalid_argument("type code " + hex(type) + " needs " +
                                        std::to_string(needed) + " bytes of data, got " +
                                        std::to_string(size));
    }
}

// Calls the import on every use. Once zrb has been imported this only finds it in sys.modules, and
// a failed import surfaces as PythonErrorSet.
PyRef packageAttribute(const char* name) {
    PyRef package = checked(PyImport_ImportModule("zrb"));
    return checked(PyObject_GetAttrString(package.get(), name));
}

// Uses memcpy rather than a cast, so the caller's bytes need no alignment for double.
template <std::size_t N>
std::array<double, N> doublesOf(const void* data) {
    std::array<double, N> values{};
    std::memcpy(values.data(), data, sizeof values);
    return values;
}

// PyTuple_SetItem steals each new float's reference. If a conversion fails partway, the tuple owns
// what was placed so far, and arguments frees it.
PyRef callWithDoubles(const char* className, const double* values, std::size_t count) {
    PyRef arguments = checked(PyTuple_New(static_cast<Py_ssize_t>(count)));
    for (std::size_t i = 0; i < count; ++i) {
        PyObject* value = PyFloat_FromDouble(values[i]);
        if (value == nullptr) {
            throw PythonErrorSet{};
        }
        PyTuple_SetItem(arguments.get(), static_cast<Py_ssize_t>(i), value);
    }
    PyRef type = packageAttribute(className);
    return checked(PyObject_CallObject(type.get(), arguments.get()));
}

PyRef noneFilledTuple(std::size_t count) {
    // count is the size argument of createValue; above PY_SSIZE_T_MAX, the cast to Py_ssize_t
    // would not hold it, so such a count is refused first.
    if (count > static_cast<std::size_t>(PY_SSIZE_T_MAX)) {
        throw zrbBase::overflow_error("tuple size " + std::to_string(count) + " is too large");
    }
    PyRef tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(count)));
    // Each slot gets its own reference to None, because PyTuple_SetItem steals one.
    for (std::size_t i = 0; i < count; ++i) {
        Py_INCREF(Py_None);
        PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), Py_None);
    }
    return tuple;
}

// Zero bytes give an empty str even when data is null. For any other size, requireSize with 0 only
// rejects null data.
PyRef wideText(const void* data, std::size_t size) {
    if (size == 0) {
        return checked(PyUnicode_FromString(""));
    }
    requireSize(ZRPY_TYPE_WSTRING, data, size, 0);
    if (size % sizeof(ZRPYWChar) != 0) {
        throw zrbBase::invalid_argument(
            "a wide string's size must be a whole number of UTF-16 units, got " +
            std::to_string(size) + " bytes");
    }
    // The text ends at its first zero or at the end of the buffer.
    std::vector<ZRPYWChar> units(size / sizeof(ZRPYWChar));
    // The copy into a vector of units avoids reading 16-bit units from data that may be unaligned.
    // For example, u"abc\0def" passed with 16 bytes gives 8 units and a length of 3.
    std::memcpy(units.data(), data, size);
    std::size_t length = 0;
    while (length < units.size() && units[length] != 0) {
        ++length;
    }
    return textFromUtf16(units.data(), length);
}

// --- object to buffer ---

struct Value {
    // The code that is finally written back to the caller. Handle values take the object's own
    // code, not the requested one.
    int32_t type = 0;
    // The bytes that go to the caller's buffer. They are empty for a tuple, whose elements are
    // read one by one.
    std::vector<std::byte> bytes;
    // Non-null only for the four handle codes; convertToBuffer adds a kit reference for it before
    // the copy.
    void* handle = nullptr;  // shared when written
};

// The kit type code a zrb wrapper declares, 0 for other objects.
int32_t kitTypeOf(PyObject* object) {
    // A missing attribute, or one that is no int, clears the error and counts as 0, so any object
    // can be probed.
    PyRef code(PyObject_GetAttrString(object, "_kit_type"));
    if (!code) {
        PyErr_Clear();
        return 0;
    }
    const long value = PyLong_AsLong(code.get());
    if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return 0;
    }
    return static_cast<int32_t>(value);
}

// Unlike kitTypeOf, a failure here propagates as PythonErrorSet, including a failed import of zrb.
bool isInstanceOf(PyObject* object, const char* className) {
    PyRef type = packageAttribute(className);
    const int result = PyObject_IsInstance(object, type.get());
    checkStatus(result);
    return result == 1;
}

// Only the exact bool, str and tuple checks, a handle code from _kit_type, and the zrb Point2D and
// RectLT classes give an own code. An int or a list has none, even though either can be read under
// an explicitly requested code.
int32_t ownTypeOf(PyObject* object) {
    if (PyBool_Check(object)) {
        return ZRPY_TYPE_BOOL;
    }
    if (PyUnicode_Check(object)) {
        return ZRPY_TYPE_WSTRING;
    }
    if (PyTuple_Check(object)) {
        return ZRPY_TYPE_TUPLE;
    }
    // A _kit_type that is not a handle code is ignored, so such an object falls through to the
    // Point2D and RectLT tests.
    if (const int32_t kit = kitTypeOf(object); isHandleCode(kit)) {
        return kit;
    }
    if (isInstanceOf(object, "Point2D")) {
        return ZRPY_TYPE_POINT;
    }
    if (isInstanceOf(object, "RectLT")) {
        return ZRPY_TYPE_RECTLT;
    }
    throw zrbBase::invalid_argument("an object of type '" + typeNameOf(object) +
                                    "' has no value type code");
}

// The bytes are the doubles in native layout: 16 bytes for a point, 32 for a rectangle.
template <std::size_t N>
Value doublesValue(int32_t type, const std::array<double, N>& values) {
    Value value{type, std::vector<std::byte>(sizeof values), nullptr};
    std::memcpy(value.bytes.data(), values.data(), sizeof values);
    return value;
}

// Named attributes (a zrb object or any look-alike) or a sequence of N numbers.
template <std::size_t N>
bool readDoubles(PyObject* object, const std::array<const char*, N>& names,
                 std::array<double, N>& values) {
    // Attributes are tried first. The first missing name abandons that way for the sequence way,
    // but an attribute that is present and is no number fails outright.
    bool byName = true;
    for (std::size_t i = 0; i < N && byName; ++i) {
        PyRef item(PyObject_GetAttrString(object, names[i]));
        if (!item) {
            PyErr_Clear();
            byName = false;
            break;
        }
        values[i] = PyFloat_AsDouble(item.get());
        if (values[i] == -1.0 && PyErr_Occurred()) {
            throw PythonErrorSet{};
        }
    }
    if (byName) {
        return true;
    }
    // A str is a sequence too and is refused. A sequence of the wrong length is refused as well:
    // (5, 6.5) passes for a point but not for a rectangle. A failing PySequence_Size returns -1,
    // which never equals N, and its error is cleared here.
    if (PyUnicode_Check(object) || !PySequence_Check(object) ||
        PySequence_Size(object) != static_cast<Py_ssize_t>(N)) {
        PyErr_Clear();
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        PyRef item = checked(PySequence_GetItem(object, static_cast<Py_ssize_t>(i)));
        values[i] = PyFloat_AsDouble(item.get());
        if (values[i] == -1.0 && PyErr_Occurred()) {
            throw PythonErrorSet{};
        }
    }
    return true;
}

[[noreturn]] void notA(PyObject* object, const char* what) {
    throw zrbBase::invalid_argument("an object of type '" + typeNameOf(object) + "' is not " +
                                    what);
}

// Device and stream codes must match exactly. The code written back is the object's own, so asking
// for IMAGE on a stream image gives STREAMIMAGE.
Value handleValue(PyObject* object, int32_t requested) {
    const int32_t kit = kitTypeOf(object);
    const bool matches = isImageCode(requested) ? isImageCode(kit) : kit == requested;
    if (!matches) {
        notA(object, isImageCode(requested)          ? "an image"
                     : requested == ZRPY_TYPE_DEVICE ? "a device"
                                                     : "a stream");
    }
    PyRef handleObject = checked(PyObject_GetAttrString(object, "_kit_handle"));
    // A null result with no error set means the wrapper's handle is 0, which is reported as a
    // closed object.
    void* handle = PyLong_AsVoidPtr(handleObject.get());
    if (handle == nullptr) {
        if (PyErr_Occurred()) {
            throw PythonErrorSet{};
        }
        throw zrbBase::invalid_argument("the " + typeNameOf(object) + " has been closed");
    }
    Value value{kit, std::vector<std::byte>(sizeof(uint64_t)), handle};
    // Widens the pointer to 64 bits, so the buffer always holds 8 bytes; createValue reads it back
    // the same way.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    std::memcpy(value.bytes.data(), &bits, sizeof bits);
    return value;
}

Value valueOf(PyObject* object, int32_t requested) {
    // A nonzero request skips ownTypeOf, so any object can be read as a bool by its truth value.
    // str and tuple requests still check the type.
    const int32_t type = requested == 0 ? ownTypeOf(object) : requested;
    switch (type) {
        case ZRPY_TYPE_TUPLE:
            if (!PyTuple_Check(object)) {
                notA(object, "a tuple");
            }
            return Value{type, {}, nullptr};
        case ZRPY_TYPE_BOOL: {
            // Any object has a truth value, so [0] gives 1 and None gives 0. Only a failing
            // __bool__ or __len__ makes this raise.
            const int truth = PyObject_IsTrue(object);
            checkStatus(truth);
            return Value{type, {std::byte(truth == 1 ? 1 : 0)}, nullptr};
        }
        case ZRPY_TYPE_WSTRING: {
            if (!PyUnicode_Check(object)) {
                notA(object, "a string");
            }
            // utf-16-le writes no byte order mark, and "strict" makes lone surrogates fail.
            PyRef encoded = checked(PyUnicode_AsEncodedString(object, "utf-16-le", "strict"));
            char* data = nullptr;
            Py_ssize_t size = 0;
            checkStatus(PyBytes_AsStringAndSize(encoded.get(), &data, &size));
            // The vector starts zeroed, so the two extra bytes terminate the text. For "text",
            // that is 8 bytes plus 2, 10 in all.
            Value value{type, std::vector<std::byte>(static_cast<std::size_t>(size) + 2), nullptr};
            std::memcpy(value.bytes.data(), data, static_cast<std::size_t>(size));
            return value;
        }
        case ZRPY_TYPE_IMAGE:
        case ZRPY_TYPE_STREAMIMAGE:
        case ZRPY_TYPE_DEVICE:
        case ZRPY_TYPE_STREAM:
            return handleValue(object, type);
        case ZRPY_TYPE_POINT: {
            std::array<double, 2> values{};
            if (!readDoubles<2>(object, {"x", "y"}, values)) {
                notA(object, "a point");
            }
            return doublesValue(type, values);
        }
        case ZRPY_TYPE_RECTLT: {
            std::array<double, 4> values{};
            if (!readDoubles<4>(object, {"left", "top", "right", "bottom"}, values)) {
                notA(object, "a rectangle");
            }
            return doublesValue(type, values);
        }
        default:
            throw zrbBase::invalid_argument("unsupported type code " + hex(type));
    }
}

}  // namespace

// For a tuple, size is the element count rather than a byte size, and data is not read.
PyRef createValue(int32_t type, const void* data, std::size_t size) {
    switch (type) {
        case ZRPY_TYPE_TUPLE:
            return noneFilledTuple(size);
        case ZRPY_TYPE_BOOL:
            requireSize(type, data, size, 1);
            // Any nonzero first byte is true.
            return checked(PyBool_FromLong(*static_cast<const unsigned char*>(data) != 0));
        case ZRPY_TYPE_WSTRING:
            return wideText(data, size);
        case ZRPY_TYPE_IMAGE:
        case ZRPY_TYPE_STREAMIMAGE:
        case ZRPY_TYPE_DEVICE:
        case ZRPY_TYPE_STREAM: {
            requireSize(type, data, size, sizeof(uint64_t));
            uint64_t bits = 0;
            std::memcpy(&bits, data, sizeof bits);
            // A zero handle is refused before Python sees it. Any further check of a nonzero
            // handle is left to the package's _from_kit_handle.
            if (bits == 0) {
                throw zrbBase::invalid_argument("handle must not be null");
            }
            PyRef factory = packageAttribute("_from_kit_handle");
            PyRef handle = checked(PyLong_FromUnsignedLongLong(bits));
            return checked(
                PyObject_CallFunction(factory.get(), "iO", static_cast<int>(type), handle.get()));
        }
        case ZRPY_TYPE_POINT: {
            requireSize(type, data, size, 2 * sizeof(double));
            const auto values = doublesOf<2>(data);
            return callWithDoubles("Point2D", values.data(), values.size());
        }
        case ZRPY_TYPE_RECTLT: {
            requireSize(type, data, size, 4 * sizeof(double));
            const auto values = doublesOf<4>(data);
            return callWithDoubles("RectLT", values.data(), values.size());
        }
        default:
            throw zrbBase::invalid_argument("unsupported type code " + hex(type));
    }
}

// valueOf runs before any size check, so even a size query fails for an object that cannot be
// converted.
void convertToBuffer(PyObject* object, int32_t* type, void* buffer, std::size_t* size) {
    const Value value = valueOf(object, *type);
    const std::size_t needed = value.bytes.size();
    if (buffer != nullptr) {
        // *size is set to the needed count before throwing, so a caller with a short buffer learns
        // the size to retry with.
        if (*size < needed) {
            const std::size_t given = *size;
            *size = needed;
            throw zrbBase::invalid_argument("buffer of " + std::to_string(given) +
                                            " bytes is too small for type code " + hex(value.type) +
                                            ", " + std::to_string(needed) + " needed");
        }
        // The reference is added only once the buffer is known to fit, just before the copy, so no
        // failure path leaves a reference the caller never receives.
        if (value.handle != nullptr && ZRBAddReference(value.handle) < 0) {
            throw zrbBase::handle_error("the object's kit handle is no longer valid");
        }
        std::memcpy(buffer, value.bytes.data(), needed);
    }
    *size = needed;
    *type = value.type;
}

}  // namespace Contracts::Python
