/*
 * Wraps four kit calls so that a failure is first reported to the kit under a fixed qualified name
 * and then, except for the image test, raised as the last kit error.
 */
#include "checked_calls.h"

#include "ZRCDriver.h"
#include "zrb/kit_error.h"

namespace Zrb::CheckedCalls {

namespace {

[[noreturn]] void reportAndThrow(const char* qualifiedName, int32_t code) {
    ReportFailedCall(qualifiedName, code);
    ThrowLastKitError(code);
}

}  // namespace

bool IsImage(ZRBHandle object) {
    if (ZRCImgIsImage(object) != 0) {
        return true;
    }
    // A false answer has no kit status of its own, so kFalseAnswerCode is reported in its place.
    ReportFailedCall("Zrb::CExports::_ppIsImage", kFalseAnswerCode);
    return false;
}

KitHandle GetNodeMap(ZRBHandle owner, const char* name) {
    KitHandle map;
    // Here a nonzero status is the failure, and that status itself is reported.
    if (const int32_t status = NMH2GetNodeMap(owner, name, map.out()); status != 0) {
        reportAndThrow("Zrb::CExports::_ppNMH2GetNodeMap", status);
    }
    return map;
}

const ZRCImgVPAEntry* GetImageVPA(ZRBHandle image, int32_t plane, void** base) {
    const ZRCImgVPAEntry* table = nullptr;
    // This call and the image-map creation answer true or false; a zero answer and an empty result
    // count alike as failure.
    if (ZRCImgGetImageVPA(image, plane, base, &table, nullptr) == 0 || table == nullptr) {
        reportAndThrow("Zrb::CExports::_ppGetImageVPA", kFalseAnswerCode);
    }
    return table;
}

KitHandle CreateImageMap(ZRBHandle image, const ZRCImgRect& area, int32_t newWidth,
                         int32_t newHeight) {
    KitHandle map;
    if (ZRCImgCreateImageMap(image, &area, newWidth, newHeight, map.out()) == 0 || !map) {
        reportAndThrow("Zrb::CExports::_ppCreateImageMap", kFalseAnswerCode);
    }
    return map;
}

}  // namespace Zrb::CheckedCalls
