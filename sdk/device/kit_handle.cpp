/*
 * Checks that handles are non-null and takes a new kit reference on a handle the caller keeps.
 */
#include "zrb/kit_handle.h"

#include <stdexcept>

#include "zrb/kit_error.h"

namespace Zrb {

void RequireHandle(ZRBHandle handle) {
    if (handle == nullptr) {
        throw std::invalid_argument("handle must not be null");
    }
}

KitHandle ShareHandle(ZRBHandle handle) {
    RequireHandle(handle);
    // The caller's reference stays its own; the returned KitHandle owns the extra one.
    CheckKit(ZRCImgShare(handle));
    return KitHandle(handle);
}

}  // namespace Zrb
