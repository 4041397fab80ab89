// The image library's C entries.
#include "ZRCImg.h"

#include "export_helpers.h"
#include "image.h"
#include "image_map.h"
#include "kit_object.h"

using namespace Contracts::Kit;

extern "C" {

// Clearing *image before the create means a throw from Image::create leaves the caller's pointer
// null, not stale; release() then hands ownership of the new handle to the caller.
int32_t ZRCImgCreate(int32_t width, int32_t height, int32_t planes, uint32_t dataType,
                     uint32_t layout, ZRCImgHandle* image) {
    return statusCall([&] {
        requireOut(image, "image out pointer");
        *image = nullptr;
        *image = makeHandle(Image::create(width, height, planes, dataType, layout)).release();
    });
}

int32_t ZRCImgFill(ZRCImgHandle image, int32_t plane, double value) {
    return statusCall([&] { lookupImage(image)->fill(plane, value); });
}

int32_t ZRCImgWritePlane(ZRCImgHandle image, int32_t plane, const void* source, ptrdiff_t xinc,
                         ptrdiff_t yinc) {
    return statusCall([&] { lookupImage(image)->writePlane(plane, source, xinc, yinc); });
}

int32_t ZRCImgReadPlane(ZRCImgHandle image, int32_t plane, void* target, ptrdiff_t xinc,
                        ptrdiff_t yinc) {
    return statusCall([&] { lookupImage(image)->readPlane(plane, target, xinc, yinc); });
}

// Width, height, plane count and layout all pass 0 to valueCall as their result when the handle
// lookup or the call fails.
int32_t ZRCImgWidth(ZRCImgHandle image) {
    return valueCall<int32_t>(0, [&] { return lookupImage(image)->width(); });
}

int32_t ZRCImgHeight(ZRCImgHandle image) {
    return valueCall<int32_t>(0, [&] { return lookupImage(image)->height(); });
}

int32_t ZRCImgPlaneCount(ZRCImgHandle image) {
    return valueCall<int32_t>(0, [&] { return lookupImage(image)->planes(); });
}

uint32_t ZRCImgLayout(ZRCImgHandle image) {
    return valueCall<uint32_t>(0, [&] { return lookupImage(image)->layout(); });
}

// plane(plane) is called only so a bad index fails; its result is dropped, and the type returned
// comes from dataType(), which takes no plane.
uint32_t ZRCImgPlaneDataType(ZRCImgHandle image, int32_t plane) {
    return valueCall<uint32_t>(0, [&] {
        auto ref = lookupImage(image);
        ref->plane(plane);
        return ref->dataType();
    });
}

// No handle is involved; the bit count is masked out of the type code, and an unsupported code
// gives 0.
int32_t ZRCImgBitsPerPixel(uint32_t dataType) {
    return isSupportedDataType(dataType) ? static_cast<int32_t>(dataType & ZRCIMG_DT_BITS_MASK) : 0;
}

// A null or non-image object gives false rather than an error, so the acquisition tests can probe
// delivered composites with it.
int32_t ZRCImgIsImage(ZRCImgHandle object) {
    return boolCall(
        [&] { return static_cast<bool>(lookupIfOffered<Image>(object, kImageInterface)); });
}

// Both required out pointers are checked before the lookup; entryCount is optional and gets the
// larger side, so a 64 x 48 image reports 64 entries.
int32_t ZRCImgGetImageVPA(ZRCImgHandle image, int32_t plane, void** base,
                          const ZRCImgVPAEntry** table, int32_t* entryCount) {
    return boolCall([&] {
        requireOut(base, "base out pointer");
        requireOut(table, "table out pointer");
        auto ref = lookupImage(image);
        *table = ref->accessTable(plane);
        *base = ref->plane(plane).base;
        if (entryCount != nullptr) {
            *entryCount = std::max(ref->width(), ref->height());
        }
        return true;
    });
}

// *map is nulled before area is checked, so even a null area leaves the out pointer null.
int32_t ZRCImgCreateImageMap(ZRCImgHandle image, const ZRCImgRect* area, int32_t newWidth,
                             int32_t newHeight, ZRCImgHandle* map) {
    return boolCall([&] {
        requireOut(map, "image map out pointer");
        *map = nullptr;
        requireOut(area, "area");
        auto ref = lookupImage(image);
        *map = makeHandle(createImageMap(*ref, *area, newWidth, newHeight)).release();
        return true;
    });
}

// Null gets its own error; any negative result from ZRBAddReference is reported as an invalid
// handle.
int32_t ZRCImgShare(ZRCImgHandle object) {
    return statusCall([&] {
        if (object == nullptr) {
            throw zrbBase::argument_null("object handle must not be null");
        }
        if (ZRBAddReference(object) < 0) {
            throw zrbBase::handle_error("invalid object handle");
        }
    });
}

// Unlike ZRCImgShare, a null object succeeds and does nothing; only a negative ZRBReleaseReference
// result fails.
int32_t ZRCImgRelease(ZRCImgHandle object) {
    return statusCall([&] {
        if (object != nullptr && ZRBReleaseReference(object) < 0) {
            throw zrbBase::handle_error("invalid object handle");
        }
    });
}

// A null text is passed on as an empty string.
int32_t ZRCImgReportError(int32_t code, const char* text) {
    return zrbBase::reportError(code, text != nullptr ? text : "");
}

}  // extern "C"
