// Text arguments of the entries as Python str objects.
#pragma once

#include "python_api.h"

#include <cstddef>
#include <string>

#include "ZRPyExtension.h"
#include "py_ref.h"

namespace Contracts::Python {

// Both need the interpreter lock; `what` names the argument in errors.
PyRef textOf(const char* text, const char* what);
PyRef textOf(const ZRPYWChar* text, const char* what);
// UTF-16 of `units` code units (no terminator needed).
PyRef textFromUtf16(const ZRPYWChar* text, std::size_t units);
// UTF-8 of a str, failing on text that has none (lone surrogates).
std::string strictUtf8Of(PyObject* text);
// UTF-8 of a str object, unencodable characters escaped; empty when the
// object is no str.
std::string utf8Of(PyObject* text);
// The type name of an object, for error texts.
std::string typeNameOf(PyObject* object);

}  // namespace Contracts::Python
