// One image as the acquisition delivered it, with the statistics of its run.
// Shared and never changed once built.
#pragma once

#include <cstdint>
#include <memory>

#include "zrb/image.h"

namespace Quillbay {

struct AcquisitionResult {
    std::shared_ptr<Zrb::Image> image;
    // Images delivered before this one in the same run; 0 for a single image.
    uint64_t imageCount = 0;
    // Over the statistics window; both 0 for a single image.
    uint64_t dataRateSample = 0;  // bytes per second
    double fpsSample = 0.0;       // images per second
};

}  // namespace Quillbay
