// What the fake extension module offers its tests besides the 17 entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZRPyExtension.h"

namespace Zrb::PyScript::Test {

inline constexpr uintptr_t fakeContextHandle = 0xC0C0;

struct FakeExtensionCall {
    const char* entry = nullptr;  // the entry called last
    uintptr_t arguments[5] = {};  // its arguments as they arrived
    size_t argumentCount = 0;
    int callCount = 0;          // calls since the last answer was set
    bool runtimeBound = false;  // the fake runtime's symbol was found
    // Slot 1 only: the strings and version it was given.
    const char* executable = nullptr;
    const char* basePrefix = nullptr;
    const char* prefix = nullptr;
    PythonVersion version{};
};

}  // namespace Zrb::PyScript::Test

extern "C" {
// Every entry from now on records `text` (when not null) with `result` in the
// error store and returns `result`.
ZRPY_API void fakeExtensionAnswer(int32_t result, const char* text);
ZRPY_API void fakeExtensionLastCall(Zrb::PyScript::Test::FakeExtensionCall* call);
}

namespace Zrb::PyScript::Test {

using FakeExtensionAnswerFn = decltype(&fakeExtensionAnswer);
using FakeExtensionLastCallFn = decltype(&fakeExtensionLastCall);

}  // namespace Zrb::PyScript::Test
