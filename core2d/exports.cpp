// The four exports: filters as ZRBase handles, every error as a result code.
#include <new>
#include <stdexcept>
#include <utility>

#include "ZRBase.h"
#include "ZRCore2D.h"
#include "shared_object.h"
#include "undist_filter.h"
#include "zrbBase/exception.h"
#include "zrbBase/export_guard.h"

namespace {

using core2d::UndistFilter;
using FilterObject = zrbBase::detail::make_shared_t<UndistFilter>;

// Registered once when the library is loaded, before any export can run.
const ZRBTypeId filterType = ZRBRegisterType("ZRCore2D");

// One reference to a handle, released unless handed to the caller.
class OwnedHandle {
public:
    explicit OwnedHandle(ZRBHandle handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr) {
            ZRBReleaseReference(handle_);
        }
    }
    ZRBHandle get() const { return handle_; }
    ZRBHandle release() { return std::exchange(handle_, nullptr); }

private:
    ZRBHandle handle_;
};

struct NewFilter {
    OwnedHandle handle;
    UndistFilter* filter;
};

// A new filter object in a block of ZRBase, attached to its handle. Until
// the handle is handed out, releasing it disposes the object.
NewFilter newFilter(int32_t width, int32_t height, bool cropToValid, int32_t interpolation) {
    void* block = nullptr;
    OwnedHandle handle(ZRBAllocateObject(sizeof(FilterObject), &block));
    if (handle.get() == nullptr || block == nullptr) {
        throw zrbBase::bad_alloc();
    }
    auto* object =
        ::new (block) FilterObject(filterType, width, height, cropToValid, interpolation);
    const int32_t status =
        ZRBAttachObject(handle.get(), static_cast<ZRB::IDisposableType*>(object));
    if (status < 0) {
        object->Dispose();
        if (status == ZRB_E_INVALIDARG) {
            throw zrbBase::invalid_argument("Interface in ptr present this container");
        }
        if (status == ZRB_E_OUTOFMEMORY) {
            throw zrbBase::bad_alloc();
        }
        throw zrbBase::runtime_error("");
    }
    return {std::move(handle), object};
}

// The filter behind a handle, kept alive by a reference of its own for the
// duration of one call.
class FilterReference {
public:
    explicit FilterReference(void* handle) {
        if (handle != nullptr && ZRBAddReference(handle) >= 0) {
            void* object = nullptr;
            if (ZRBQueryInterface(handle, filterType, &object) >= 0 && object != nullptr) {
                handle_ = handle;
                filter_ = static_cast<UndistFilter*>(object);
            } else {
                ZRBReleaseReference(handle);
            }
        }
        if (filter_ == nullptr) {
            throw std::invalid_argument("Invalid filter handle given");
        }
    }
    FilterReference(const FilterReference&) = delete;
    FilterReference& operator=(const FilterReference&) = delete;
    ~FilterReference() { ZRBReleaseReference(handle_); }
    const UndistFilter& operator*() const { return *filter_; }

private:
    void* handle_ = nullptr;
    const UndistFilter* filter_ = nullptr;
};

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
        NewFilter created = newFilter(width, height, cropToValid != 0, interpolation);
        created.filter->parseCalibration(calibration);
        created.filter->buildMaps();
        *outputWidth = created.filter->outputWidth();
        *outputHeight = created.filter->outputHeight();
        *filter = created.handle.release();
    });
}

int32_t ZRC2DUndistortionFilterRun(void* filter, int32_t threading, ZRCImgHandle input,
                                   const ZRCImgHandle* output) {
    return zrbBase::guarded([&] {
        const FilterReference reference(filter);
        if (output == nullptr) {
            throw zrbBase::argument_null("No output image given");
        }
        (*reference).run(threading, input, *output);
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
        NewFilter created = newFilter(0, 0, false, 1);
        created.filter->parseCalibration(calibration);
        *filter = created.handle.release();
    });
}

int32_t ZRC2DUndistortionPointFilterRun(void* filter, const double* points, int32_t count,
                                        double* result) {
    return zrbBase::guarded([&] {
        const FilterReference reference(filter);
        (*reference).undistortPoints(points, count, result);
    });
}

}  // extern "C"
