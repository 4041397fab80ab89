// How an entry fails: every failure is an EntryError (code and text) by the
// time it leaves the entry's body; a Python exception is turned into one
// while the interpreter lock is still held.
#pragma once

#include "python_api.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "py_ref.h"

namespace zrpy {

inline constexpr int32_t kFail = static_cast<int32_t>(0x80000001);
inline constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80000002);
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x80000005);
inline constexpr int32_t kInvalidHandle = static_cast<int32_t>(0x8000001D);
inline constexpr int32_t kOverflow = static_cast<int32_t>(0x8000002B);
inline constexpr int32_t kOutOfRange = static_cast<int32_t>(0x80000030);
inline constexpr int32_t kInvalidState = static_cast<int32_t>(0x80000032);

class EntryError : public std::runtime_error {
public:
    EntryError(int32_t code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int32_t code() const { return code_; }

private:
    int32_t code_;
};

// A Python call failed and its exception is still set.
struct PythonErrorSet {};

// A new reference, or PythonErrorSet when the call that made it failed.
inline PyRef checked(PyObject* newReference) {
    if (newReference == nullptr) {
        throw PythonErrorSet{};
    }
    return PyRef(newReference);
}
inline void checkStatus(int status) {
    if (status < 0) {
        throw PythonErrorSet{};
    }
}

// Takes the exception that is set and describes it: type, message and the
// innermost traceback entry. Needs the interpreter lock.
EntryError takePythonError();

// UTF-8 of a str object; empty when the object is no str.
std::string utf8Of(PyObject* text);

// Records code and text; returns what the entry returns.
int32_t reportError(int32_t code, const char* text) noexcept;

template <class Body>
int32_t runEntry(Body&& body) noexcept {
    try {
        body();
        return 0;
    } catch (const EntryError& e) {
        return reportError(e.code(), e.what());
    } catch (const std::bad_alloc&) {
        return reportError(kOutOfMemory, "out of memory");
    } catch (const std::exception& e) {
        return reportError(kFail, e.what());
    } catch (...) {
        return reportError(kFail, "Unknown exception");
    }
}

}  // namespace zrpy
