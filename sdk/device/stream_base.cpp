/*
 * Holds a kit stream handle with its node maps and waits on it for images. WaitFor turns the
 * timeout from seconds to milliseconds, throws on a failed wait, passes non-Ok statuses through
 * with no image, and on Ok adopts the delivered composite as a MultiPartImage.
 */
#include "zrb/driver/stream_base.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ZRCDriver.h"
#include "zrb/driver/multi_part_image.h"
#include "zrb/kit_error.h"

namespace Zrb::Driver {

namespace {

// Seconds to the driver's milliseconds. Beyond the range of the driver's
// type the wait has no limit either way.
int64_t toMilliseconds(double seconds) {
    if (std::isnan(seconds)) {
        throw std::invalid_argument("timeout must be a number");
    }
    // For example, 0.3 s gives 300 ms and -0.5 s gives -500 ms, which is passed on unchanged.
    const double milliseconds = seconds * 1000.0;
    constexpr double kLimit = 9.2e18;  // below 2^63
    // Positive infinity lands here as well, since infinity times 1000 stays infinite.
    if (milliseconds >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (milliseconds <= -kLimit) {
        return -1;
    }
    return std::llround(milliseconds);
}

}  // namespace

StreamBase::StreamBase(KitHandle handle)
    : handle_((RequireHandle(handle.get()), std::move(handle))), nodeMaps_(handle_.get()) {}

StreamBase::~StreamBase() = default;

WaitResult StreamBase::WaitFor(double timeoutSeconds) {
    KitHandle composite;
    const int32_t status =
        ZRCDriverStreamWait(handle_.get(), toMilliseconds(timeoutSeconds), composite.out());
    // Negative statuses are failures. Non-negative values are wait outcomes, and one the enum does
    // not name still passes through the cast.
    if (status < 0) {
        ThrowLastKitError(status);
    }
    if (status != ZRCDRIVER_WAIT_OK) {
        return {static_cast<WaitStatus>(status), nullptr};
    }
    return {WaitStatus::Ok, MultiPartImage::Adopt(std::move(composite))};
}

}  // namespace Zrb::Driver
