// The value type codes: native values to Python objects and back. Device,
// stream, image, point and rectangle objects are the zrb package's own.
#pragma once

#include "python_api.h"

#include <cstddef>
#include <cstdint>

#include "py_ref.h"

namespace Contracts::Python {

// Both need the interpreter lock.
PyRef createValue(int32_t type, const void* data, std::size_t size);

// *type: the requested code in (0: the object's own), the actual one out. A
// null buffer asks for the size only; otherwise *size is the buffer's
// capacity in and the bytes written out. A handle written to the buffer
// carries a new reference for the caller.
void convertToBuffer(PyObject* object, int32_t* type, void* buffer, std::size_t* size);

}  // namespace Contracts::Python
