// What the vision script made of one acquired image. Shared and never
// changed once built.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quillbay/acquisition_result.h"
#include "quillbay/result_item.h"
#include "zrb/image.h"

namespace Quillbay {

struct ProcessingResult {
    std::shared_ptr<const AcquisitionResult> acquisition;
    std::shared_ptr<Zrb::Image> image;  // as the script returned it
    std::vector<ResultItem> items;
    uint64_t processingTimeUs = 0;  // the script's process call
};

}  // namespace Quillbay
