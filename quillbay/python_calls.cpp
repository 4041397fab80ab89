/*
 * Binds each PythonCalls method to one export of the script call table, acting on the stored
 * context handle or on an object's handle. Every status goes through Check before anything is
 * returned. Each new object arrives in a KitHandle through out() and is moved into the Object that
 * is returned. Reads convert an object with objToBuffer into a type code and a buffer the caller
 * sizes.
 */
#include "python_calls.h"

#include <utility>

#include "zrb/kit_error.h"

namespace Quillbay {

namespace {

using Object = PythonCalls::Object;
using Zrb::KitHandle;

void Check(int32_t status) {
    Zrb::CheckKit(status);
}

// The type codes whose conversion yields a kit handle: both image types, device and stream.
// ReadKitValue takes ownership of the returned pointer only for these.
bool IsKitHandleType(int32_t type) {
    return IsImageType(type) || type == ZRPY_TYPE_DEVICE || type == ZRPY_TYPE_STREAM;
}

}  // namespace

Object PythonCalls::Item(const char16_t* name) const {
    KitHandle item;
    Check(calls_.contextGetItemW(context_, name, item.out()));
    return Object(std::move(item));
}

Object PythonCalls::Import(const std::u16string& moduleName) const {
    KitHandle module;
    Check(calls_.contextImportW(context_, moduleName.c_str(), module.out()));
    return Object(std::move(module));
}

void PythonCalls::AppendToSysPath(const std::u16string& folder) const {
    Check(calls_.contextSysPathAppendW(context_, folder.c_str()));
}

Object PythonCalls::Evaluate(const std::u16string& expression) const {
    KitHandle value;
    Check(calls_.contextEvalW(context_, expression.c_str(), nullptr, value.out()));
    return Object(std::move(value));
}

Object PythonCalls::Attribute(const Object& owner, const char16_t* name) const {
    KitHandle attribute;
    Check(calls_.objGetAttributeW(owner.Handle(), name, attribute.out()));
    return Object(std::move(attribute));
}

Object PythonCalls::Call(const Object& callable, const Object* arguments) const {
    KitHandle result;
    Check(calls_.objRun(callable.Handle(), arguments != nullptr ? arguments->Handle() : nullptr,
                        result.out()));
    return Object(std::move(result));
}

// The tuple is created with its final length first and then filled slot by slot in span order, so
// element i lands at index i. Every element pointer must be non-null, since each is dereferenced.
Object PythonCalls::Tuple(std::span<const Object* const> elements) const {
    KitHandle tuple;
    Check(calls_.createObj(context_, ZRPY_TYPE_TUPLE, nullptr, elements.size(), tuple.out()));
    std::size_t index = 0;
    for (const Object* element : elements) {
        Check(calls_.objElementSet(tuple.get(), index++, element->Handle()));
    }
    return Object(std::move(tuple));
}

Object PythonCalls::Text(std::u16string_view text) const {
    // The view is copied into a string so a terminating zero follows the text. The byte size
    // counts that zero, so u"ab" is passed as (2 + 1) * 2 = 6 bytes.
    const std::u16string terminated(text);
    KitHandle object;
    Check(calls_.createObj(context_, ZRPY_TYPE_WSTRING, terminated.c_str(),
                           (terminated.size() + 1) * sizeof(char16_t), object.out()));
    return Object(std::move(object));
}

Object PythonCalls::Wrap(int32_t type, ZRBHandle handle) const {
    // The handle's pointer value is widened to 64 bits and passed as an 8-byte buffer, so
    // createObj gets the same size on every pointer width.
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    KitHandle object;
    Check(calls_.createObj(context_, type, &bits, sizeof bits, object.out()));
    return Object(std::move(object));
}

std::size_t PythonCalls::Count(const Object& container) const {
    std::size_t count = 0;
    Check(calls_.objElementCount(container.Handle(), &count));
    return count;
}

Object PythonCalls::Element(const Object& container, std::size_t index) const {
    KitHandle element;
    Check(calls_.objElementGet(container.Handle(), index, element.out()));
    return Object(std::move(element));
}

bool PythonCalls::ReadBool(const Object& object) const {
    // Read as one byte; any nonzero value counts as true.
    unsigned char value = 0;
    ReadInto(object, ZRPY_TYPE_BOOL, &value, sizeof value);
    return value != 0;
}

std::u16string PythonCalls::ReadText(const Object& object) const {
    int32_t type = ZRPY_TYPE_WSTRING;
    std::size_t size = 0;
    // A null buffer asks only for the size in bytes. A reported 6 bytes makes a 3-character string
    // for the second read.
    Check(calls_.objToBuffer(object.Handle(), &type, nullptr, &size));
    std::u16string text(size / sizeof(char16_t), u'\0');
    // When the reported size is zero, the second read is skipped and an empty string comes back.
    if (!text.empty()) {
        ReadInto(object, ZRPY_TYPE_WSTRING, text.data(), text.size() * sizeof(char16_t));
    }
    // Cuts at the first zero, dropping the terminator and anything after it. Without a zero, find
    // yields npos and the whole text is kept.
    return text.substr(0, text.find(u'\0'));
}

KitValue PythonCalls::ReadKitValue(const Object& object, int32_t requested) const {
    // value.type starts as the requested code, and objToBuffer may overwrite it with the type it
    // actually converted to; that reported type is what decides adoption below.
    KitValue value{requested, {}};
    void* handle = nullptr;
    // The buffer is one pointer-sized slot that receives the handle itself.
    std::size_t size = sizeof handle;
    Check(calls_.objToBuffer(object.Handle(), &value.type, &handle, &size));
    // For any other reported type the pointer is not adopted and value.handle stays empty.
    if (IsKitHandleType(value.type)) {
        value.handle.reset(handle);
    }
    return value;
}

// type and size are copies here, so whatever objToBuffer reports back through them is dropped.
// ReadKitValue calls objToBuffer itself because it needs the reported type.
void PythonCalls::ReadInto(const Object& object, int32_t type, void* buffer,
                           std::size_t size) const {
    Check(calls_.objToBuffer(object.Handle(), &type, buffer, &size));
}

}  // namespace Quillbay
