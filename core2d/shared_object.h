// A kit object constructed inside a block that ZRBase owns: it answers one
// type identifier and, when ZRBase disposes it, is destroyed in place
// without freeing the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "ZRB/IDisposableType.h"
#include "ZRBase.h"

namespace zrbBase::detail {

template <class T>
class make_shared_t final : public T {
public:
    template <class... Args>
    make_shared_t(ZRBTypeId type, Args&&... args) : T(std::forward<Args>(args)...), type_(type) {}

    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) override {
        if (count == nullptr) {
            return ZRB_E_INVALIDARG;
        }
        if (entries == nullptr) {
            *count = 1;
            return ZRB_OK;
        }
        if (*count == 0) {
            return ZRB_E_INVALIDARG;
        }
        entries[0] = {type_, static_cast<T*>(this)};
        return ZRB_OK;
    }

    void Dispose() override { this->~make_shared_t(); }

    ~make_shared_t() override = default;

private:
    ZRBTypeId type_;
};

}  // namespace zrbBase::detail
