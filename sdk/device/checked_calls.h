// The four kit calls whose failure the layer reports to the kit itself
// (ReportFailedCall) before it raises: the test whether a composite is an
// image, a plane's pixel-access table, the creation of an image map and the
// node-map lookup by name.
#pragma once

#include <cstdint>

#include "ZRCImg.h"
#include "zrb/kit_handle.h"

namespace Zrb::CheckedCalls {

// False is reported, not raised: the caller knows what it asked for.
bool IsImage(ZRBHandle object);

// These raise the last kit error, which is then the report.
KitHandle GetNodeMap(ZRBHandle owner, const char* name);
const ZRCImgVPAEntry* GetImageVPA(ZRBHandle image, int32_t plane, void** base);
KitHandle CreateImageMap(ZRBHandle image, const ZRCImgRect& area, int32_t newWidth,
                         int32_t newHeight);

}  // namespace Zrb::CheckedCalls
