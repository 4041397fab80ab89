// The four exports: filters as ZRBase handles, every error as a result code.
#include <stdexcept>

#include "ZRBase.h"
#include "ZRCore2D.h"
#include "undist_filter.h"
#include "zrbBase/exception.h"
#include "zrbBase/export_guard.h"
#include "zrbBase/published_object.h"

namespace {

using Zrb::Core2D::UndistFilter;

// Registered once when the library is loaded, before any export can run.
const ZRBTypeId filterType = ZRBRegisterType("ZRCore2D");

// The filter behind a handle, kept alive by a reference of its own for the
// duration of one call.
zrbBase::ObjectRef<const UndistFilter> filterBehind(void* handle) {
    auto filter = zrbBase::lookUp<const UndistFilter>(handle, filterType);
    if (!filter) {
        throw std::invalid_argument("Invalid filter handle given");
    }
    return filter;
}

}  // namespace

extern "C" {

int32_t ZRC2DCreateUndistortionFilter(const char* calibration, int32_t width, int32_t height,
                                      int32_t cropToValid, int32_t interpolation, void** filter,
                                      int32_t* outputWidth, int32_t* outputHeight) {
    return zrbBase::guarded([&] {
        if (filter != nullptr) {
            *filter = nullptr;
        }
        if (filter == nullptr || outputWidth == nullptr || outputHeight == nullptr) {
            throw zrbBase::argument_null("No place for the filter or its output size given");
        }
        if (calibration == nullptr) {
            throw zrbBase::argument_null("No calibration description given");
        }
        // Until the handle is handed out, an error releases it, and with it
        // the filter.
        auto created = zrbBase::publish<UndistFilter>(filterType, width, height, cropToValid != 0,
                                                      interpolation);
        created.object->parseCalibration(calibration);
        created.object->buildMaps();
        *outputWidth = created.object->outputWidth();
        *outputHeight = created.object->outputHeight();
        *filter = created.handle.release();
    });
}

int32_t ZRC2DUndistortionFilterRun(void* filter, int32_t threading, ZRCImgHandle input,
                                   const ZRCImgHandle* output) {
    return zrbBase::guarded([&] {
        const auto reference = filterBehind(filter);
        if (output == nullptr) {
            throw zrbBase::argument_null("No output image given");
        }
        reference->run(threading, input, *output);
    });
}

int32_t ZRC2DCreateUndistortionPointFilter(const char* calibration, void** filter) {
    return zrbBase::guarded([&] {
        if (filter == nullptr) {
            throw zrbBase::argument_null("No place for the filter given");
        }
        *filter = nullptr;
        if (calibration == nullptr) {
            throw zrbBase::argument_null("No calibration description given");
        }
        auto created = zrbBase::publish<UndistFilter>(filterType, 0, 0, false, 1);
        created.object->parseCalibration(calibration);
        *filter = created.handle.release();
    });
}

int32_t ZRC2DUndistortionPointFilterRun(void* filter, const double* points, int32_t count,
                                        double* result) {
    return zrbBase::guarded([&] { filterBehind(filter)->undistortPoints(points, count, result); });
}

}  // extern "C"
