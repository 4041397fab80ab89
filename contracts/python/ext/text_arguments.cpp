/*
 * Converts text arguments of the entries into Python str objects and reads str objects back as
 * UTF-8, either strictly or with escapes. Null inputs become invalid_argument. Python failures
 * become PythonErrorSet through checked.
 */
#include "text_arguments.h"

#include <bit>

#include "python_error.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {

PyRef textOf(const char* text, const char* what) {
    if (text == nullptr) {
        throw zrbBase::invalid_argument(std::string(what) + " must not be null");
    }
    return checked(PyUnicode_FromString(text));
}

PyRef textFromUtf16(const ZRPYWChar* text, std::size_t units) {
    // -1 and 1 select little-endian and big-endian decoding, so the units are read in the
    // machine's own order. With "strict", a lone surrogate makes the call fail.
    int order = std::endian::native == std::endian::little ? -1 : 1;
    return checked(PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text),
                                         static_cast<Py_ssize_t>(units * sizeof(ZRPYWChar)),
                                         "strict", &order));
}

PyRef textOf(const ZRPYWChar* text, const char* what) {
    if (text == nullptr) {
        throw zrbBase::invalid_argument(std::string(what) + " must not be null");
    }
    std::size_t units = 0;
    // Counts the units up to the zero terminator; the terminator itself is not decoded.
    while (text[units] != 0) {
        ++units;
    }
    return textFromUtf16(text, units);
}

std::string strictUtf8Of(PyObject* text) {
    PyRef bytes = checked(PyUnicode_AsUTF8String(text));
    char* data = nullptr;
    Py_ssize_t size = 0;
    checkStatus(PyBytes_AsStringAndSize(bytes.get(), &data, &size));
    return std::string(data, static_cast<std::size_t>(size));
}

std::string utf8Of(PyObject* text) {
    // backslashreplace escapes lone surrogates instead of failing. A non-str object fails here and
    // yields empty text, with its error cleared.
    PyRef bytes(PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace"));
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) {
        PyErr_Clear();
        return {};
    }
    return std::string(data, static_cast<std::size_t>(size));
}

std::string typeNameOf(PyObject* object) {
    PyRef type(PyObject_Type(object));
    PyRef name(type ? PyObject_GetAttrString(type.get(), "__name__") : nullptr);
    if (!name) {
        PyErr_Clear();
        return "?";
    }
    return utf8Of(name.get());
}

}  // namespace Contracts::Python
