// A kit object that counts its disposals and answers two interfaces.
#pragma once

#include <atomic>
#include <new>

#include "ZRB/IDisposableType.h"

namespace Contracts::Kit::Test {

inline ZRBTypeId firstType() {
    return ZRBRegisterType("basetest.First");
}
inline ZRBTypeId secondType() {
    return ZRBRegisterType("basetest.Second");
}

// Lives inside the block the base library allocates, so disposing runs the
// destructor in place and leaves the memory to the library.
class CountedObject final : public ZRB::IDisposableType {
public:
    explicit CountedObject(std::atomic<int>* disposals) : disposals_(disposals) {}

    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) override {
        if (entries == nullptr) {
            *count = 2;
            return 0;
        }
        if (*count < 2) {
            return ZRB_E_INVALIDARG;
        }
        entries[0] = {firstType(), this};
        entries[1] = {secondType(), &second};
        return 0;
    }

    void Dispose() override {
        disposals_->fetch_add(1);
        this->~CountedObject();
    }

    int second = 42;

private:
    std::atomic<int>* disposals_;
};

// A handle with a CountedObject attached; one reference.
inline ZRBHandle makeCounted(std::atomic<int>* disposals) {
    void* block = nullptr;
    ZRBHandle handle = ZRBAllocateObject(sizeof(CountedObject), &block);
    if (handle == nullptr) {
        return nullptr;
    }
    auto* object = new (block) CountedObject(disposals);
    if (ZRBAttachObject(handle, static_cast<ZRB::IDisposableType*>(object)) < 0) {
        object->~CountedObject();
        ZRBReleaseReference(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace Contracts::Kit::Test
