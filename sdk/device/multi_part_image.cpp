/*
 * Builds the image type that waits deliver. Create takes its own reference on a handle the caller
 * keeps, while Adopt takes over a reference the caller already holds. Either way the handle is
 * checked to be non-null, an image and a composite, in that order, before the object is built.
 */
#include "zrb/driver/multi_part_image.h"

#include <stdexcept>
#include <utility>

#include "ZRCore.h"
#include "checked_calls.h"
#include "zrb/kit_error.h"
#include "zrb/zrb_exception.h"

namespace Zrb::Driver {

std::shared_ptr<MultiPartImage> MultiPartImage::Create(ZRBHandle composite) {
    return Adopt(ShareHandle(composite));
}

std::shared_ptr<MultiPartImage> MultiPartImage::Adopt(KitHandle composite) {
    RequireHandle(composite.get());
    if (!CheckedCalls::IsImage(composite.get())) {
        throw ZrbException(kFalseAnswerCode, "acquired composite is not an image");
    }
    if (ZRCoreIsComposite(composite.get()) == 0) {
        throw std::invalid_argument("composite handle must be an IComposite object");
    }
    return std::make_shared<MultiPartImage>(Passkey{}, std::move(composite));
}

// The node-map table reads its names from the image's own handle, so a delivered buffer's maps
// belong to the image and not to the stream.
MultiPartImage::MultiPartImage(Passkey, KitHandle composite)
    : Image(std::move(composite)), nodeMaps_(Handle()) {}

}  // namespace Zrb::Driver
