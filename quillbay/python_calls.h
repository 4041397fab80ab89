// The exports of ZRPyScript bound to one Python context, as the vision
// script uses them: every failing status becomes the kit's last error as an
// exception, and every object handed out is held by its own reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "quillbay/python_object.h"
#include "quillbay/script_calls.h"
#include "zrb/kit_handle.h"

namespace Quillbay {

inline bool IsImageType(int32_t type) {
    return type == ZRPY_TYPE_IMAGE || type == ZRPY_TYPE_STREAMIMAGE;
}

// A kit handle read out of a Python object, with the type code the
// conversion reported.
struct KitValue {
    int32_t type = 0;
    Zrb::KitHandle handle;
};

class PythonCalls {
public:
    using Object = Zrb::PyScript::Object;

    PythonCalls(const ScriptCalls& calls, const Zrb::PyScript::Context& context)
        : calls_(calls), context_(context.Handle()) {}

    Object Item(const char16_t* name) const;
    Object Import(const std::u16string& moduleName) const;
    void AppendToSysPath(const std::u16string& folder) const;
    // The value of a Python expression, evaluated in the context.
    Object Evaluate(const std::u16string& expression) const;
    Object Attribute(const Object& owner, const char16_t* name) const;
    // Without arguments when arguments is null.
    Object Call(const Object& callable, const Object* arguments = nullptr) const;
    Object Tuple(std::span<const Object* const> elements) const;
    Object Tuple(std::initializer_list<const Object*> elements) const {
        return Tuple(std::span(elements.begin(), elements.size()));
    }
    Object Text(std::u16string_view text) const;
    // The Python object of a kit handle; the caller keeps its reference.
    Object Wrap(int32_t type, ZRBHandle handle) const;

    std::size_t Count(const Object& container) const;
    Object Element(const Object& container, std::size_t index) const;
    bool ReadBool(const Object& object) const;
    // Up to its first zero.
    std::u16string ReadText(const Object& object) const;
    template <std::size_t N>
    std::array<double, N> ReadDoubles(const Object& object, int32_t type) const {
        std::array<double, N> values{};
        std::size_t size = sizeof values;
        ReadInto(object, type, values.data(), size);
        return values;
    }
    // The conversion shares a reference for the caller, which the result holds.
    KitValue ReadKitValue(const Object& object, int32_t requested) const;

private:
    void ReadInto(const Object& object, int32_t type, void* buffer, std::size_t size) const;

    const ScriptCalls& calls_;
    void* context_;
};

}  // namespace Quillbay
