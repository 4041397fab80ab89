/*
 * Turns the Python exception that is set into a kit error. throwPythonError fetches and normalizes
 * the exception, then builds a text from the type's __name__, the str of the value and the
 * innermost traceback frame. throwAs then picks the kit exception class by matching the type
 * against a few built-in Python bases. Each helper clears any Python error it causes itself, so a
 * failure while describing the exception only leaves parts of the text empty.
 */
#include "python_error.h"

#include <string>

#include "text_arguments.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {
namespace {

// PyErr_GivenExceptionMatches also accepts subclasses, so KeyError and IndexError give
// out_of_range. A type that none of the tests match, such as ZeroDivisionError or SyntaxError,
// becomes runtime_error.
[[noreturn]] void throwAs(PyObject* type, std::string text) {
    const auto is = [type](PyObject* kind) { return PyErr_GivenExceptionMatches(type, kind) != 0; };
    if (is(PyExc_MemoryError)) {
        throw zrbBase::bad_alloc(std::move(text));
    }
    if (is(PyExc_LookupError)) {
        throw zrbBase::out_of_range(std::move(text));
    }
    if (is(PyExc_OverflowError)) {
        throw zrbBase::overflow_error(std::move(text));
    }
    if (is(PyExc_TypeError) || is(PyExc_ValueError)) {
        throw zrbBase::invalid_argument(std::move(text));
    }
    throw zrbBase::runtime_error(std::move(text));
}

// Gives empty text on any failure and clears the error it caused, so later calls start with no
// exception set.
std::string attributeText(PyObject* object, const char* name) {
    PyRef value(PyObject_GetAttrString(object, name));
    if (!value) {
        PyErr_Clear();
        return {};
    }
    if (PyUnicode_Check(value.get())) {
        return utf8Of(value.get());
    }
    PyRef text(PyObject_Str(value.get()));
    if (!text) {
        PyErr_Clear();
        return {};
    }
    return utf8Of(text.get());
}

// "File "<name>", line <n>, in <function>" of the innermost frame.
std::string lastTracebackLine(PyObject* traceback) {
    if (traceback == nullptr) {
        return {};
    }
    // A failure in the import, in extract_tb, in the size or in the last item leaves last null,
    // and the single clear below covers all of them.
    PyRef module(PyImport_ImportModule("traceback"));
    PyRef frames(module ? PyObject_CallMethod(module.get(), "extract_tb", "O", traceback)
                        : nullptr);
    const Py_ssize_t count = frames ? PyObject_Size(frames.get()) : -1;
    PyRef last(count > 0 ? PySequence_GetItem(frames.get(), count - 1) : nullptr);
    if (!last) {
        PyErr_Clear();
        return {};
    }
    return "File \"" + attributeText(last.get(), "filename") + "\", line " +
           attributeText(last.get(), "lineno") + ", in " + attributeText(last.get(), "name");
}

}  // namespace

void throwPythonError() {
    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    if (rawType == nullptr) {
        throw zrbBase::runtime_error("Python call failed without an exception");
    }
    // Normalizing makes value an instance of type, so str(value) gives the exception's message.
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    const PyRef type(rawType);
    const PyRef value(rawValue);
    const PyRef traceback(rawTraceback);

    std::string text = attributeText(type.get(), "__name__");
    if (value) {
        PyRef message(PyObject_Str(value.get()));
        const std::string messageText = message ? utf8Of(message.get()) : std::string();
        // Clears a failure of str() before the traceback lookup makes more Python calls; a failed
        // str() only drops the message part.
        PyErr_Clear();
        if (!messageText.empty()) {
            text += ": " + messageText;
        }
    }
    const std::string where = lastTracebackLine(traceback.get());
    if (!where.empty()) {
        text += " (" + where + ")";
    }
    throwAs(type.get(), std::move(text));
}

}  // namespace Contracts::Python
