// How every entry ends: 0, or the result code of its failure with the text
// recorded in the error store, through the kit libraries' one conversion.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "zrbBase/exception.h"
#include "zrbBase/export_guard.h"

namespace Contracts::Python {

template <class Body>
int32_t runEntry(Body&& body) noexcept {
    return zrbBase::guarded([&] {
        try {
            std::forward<Body>(body)();
        } catch (const std::bad_alloc&) {
            // Hosts show this text, not the standard library's.
            throw zrbBase::bad_alloc("out of memory");
        }
    });
}

}  // namespace Contracts::Python
