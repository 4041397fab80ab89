/*
 * Maps a threading mode to a thread count, then shares the output rows among workers that each
 * cover every plane. The worker count is rounded down to a multiple of the plane count, and rows
 * go out in chunks sized from the band each worker would get.
 */
#include "run_plan.h"

#include <algorithm>
#include <thread>

#include "undist_filter.h"
#include "zrbBase/exception.h"

namespace Zrb::Core2D {

int32_t threadCountOf(int32_t threading) {
    switch (static_cast<ThreadingMode>(threading)) {
        case ThreadingMode::None:
            return 0;
        case ThreadingMode::Hardware: {
            const auto n = static_cast<int32_t>(std::thread::hardware_concurrency());
            // hardware_concurrency can report 0 when the count is unknown, which falls back to the
            // calling thread alone.
            return n > 0 ? n : 0;
        }
        case ThreadingMode::Two:
        case ThreadingMode::Four:
        case ThreadingMode::Eight:
        case ThreadingMode::Sixteen:
            return threading;
    }
    throw zrbBase::runtime_error("Unsupported threading type");
}

RunPlan planRun(int32_t threadCount, int32_t planes, int32_t outputHeight) {
    const int32_t perPlane = planes > 0 ? threadCount / planes : 0;
    // Fewer threads than planes, or no planes at all, gives perPlane 0: the calling thread does
    // the run and one chunk spans every row.
    if (perPlane == 0) {
        return {0, outputHeight};
    }
    const int32_t threads = perPlane * planes;
    const int32_t band = (outputHeight + threads - 1) / threads;
    // Example: 16 threads, 3 planes and 480 rows give 15 workers, bands of 32 rows and chunks of
    // 4. Chunks stay between 1 and 16 rows.
    return {threads, std::clamp(band / 8, 1, 16)};
}

}  // namespace Zrb::Core2D
