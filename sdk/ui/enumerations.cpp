/*
 * Maps zoom identifiers to factors: each step above Factor1 doubles the factor, and anything
 * outside Factor1 to Factor128 gets NaN.
 */
#include "zrb/ui/enumerations.h"

#include <cmath>
#include <limits>

namespace Zrb::UI {

namespace {

double stepFactor(ZoomID id) {
    const auto step = static_cast<int32_t>(id) - static_cast<int32_t>(ZoomID::Factor1);
    if (step < 0 || id > ZoomID::Factor128) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // For example, three steps above Factor1 give 1 << 3 = 8.
    return static_cast<double>(1 << step);
}

}  // namespace

ZoomDescriptor::ZoomDescriptor(ZoomID id) : id(id), factor(stepFactor(id)) {}

bool ZoomDescriptor::HasFactor() const {
    return id != ZoomID::Invalid && !std::isnan(factor);
}

}  // namespace Zrb::UI
