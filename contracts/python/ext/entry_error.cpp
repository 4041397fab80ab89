/*
 * Turns a pending Python exception into an EntryError, and records entry failures. takePythonError
 * fetches and normalises the exception, builds "Type: message (File ..., line n, in f)" and maps
 * the type to a code through codeOf. utf8Of, attributeText and lastTracebackLine clear their own
 * errors and return empty text, so building the message never leaves a new exception set.
 * reportError passes the code and text to ZRBRecordError.
 */
#include "entry_error.h"

#include "ZRBase.h"

namespace zrpy {
namespace {

// PyErr_GivenExceptionMatches also accepts subclasses, so KeyError and IndexError map to
// kOutOfRange through LookupError. Any type not in the table gives kFail.
int32_t codeOf(PyObject* type) {
    struct Mapping {
        PyObject* exception;
        int32_t code;
    };
    const Mapping mappings[] = {
        {PyExc_MemoryError, kOutOfMemory},    {PyExc_LookupError, kOutOfRange},
        {PyExc_OverflowError, kOverflow},     {PyExc_TypeError, kInvalidArgument},
        {PyExc_ValueError, kInvalidArgument},
    };
    for (const auto& m : mappings) {
        if (PyErr_GivenExceptionMatches(type, m.exception)) {
            return m.code;
        }
    }
    return kFail;
}

// Any failure clears the error and gives empty text. Values that are not str, such as an int
// lineno, are converted through str().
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
    // extract_tb lists frames from the outermost to the innermost, so the last entry is the
    // innermost. A failed import or call, or an empty list, gives empty text.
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

std::string utf8Of(PyObject* text) {
    // backslashreplace writes characters that cannot be encoded, such as lone surrogates, as
    // escapes instead of failing. An object that is not a str fails, and gives empty text.
    PyRef bytes(PyUnicode_AsEncodedString(text, "utf-8", "backslashreplace"));
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) {
        PyErr_Clear();
        return {};
    }
    return std::string(data, static_cast<std::size_t>(size));
}

EntryError takePythonError() {
    PyObject* rawType = nullptr;
    PyObject* rawValue = nullptr;
    PyObject* rawTraceback = nullptr;
    // Fetching clears the error indicator and hands over owned references, which the PyRefs below
    // adopt.
    PyErr_Fetch(&rawType, &rawValue, &rawTraceback);
    if (rawType == nullptr) {
        return EntryError(kFail, "Python call failed without an exception");
    }
    // Normalising makes value an instance of type; e.g. a plain string value becomes an exception
    // object.
    PyErr_NormalizeException(&rawType, &rawValue, &rawTraceback);
    const PyRef type(rawType);
    const PyRef value(rawValue);
    const PyRef traceback(rawTraceback);

    std::string text = attributeText(type.get(), "__name__");
    if (value) {
        PyRef message(PyObject_Str(value.get()));
        const std::string messageText = message ? utf8Of(message.get()) : std::string();
        // Drops any error left by str() so that it does not leak into a later call.
        PyErr_Clear();
        if (!messageText.empty()) {
            text += ": " + messageText;
        }
    }
    const std::string where = lastTracebackLine(traceback.get());
    if (!where.empty()) {
        text += " (" + where + ")";
    }
    return EntryError(codeOf(type.get()), text);
}

int32_t reportError(int32_t code, const char* text) noexcept {
    // A negative result from ZRBRecordError replaces the entry's code; otherwise the entry returns
    // its own code.
    const int32_t stored = ZRBRecordError(code, text);
    return stored < 0 ? stored : code;
}

}  // namespace zrpy
