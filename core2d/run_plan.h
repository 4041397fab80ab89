// How a run shares its rows out among worker threads.
#pragma once

#include <cstdint>

namespace core2d {

// Total thread count of a ThreadingMode value (0: the calling thread only).
// Throws "Unsupported threading type" for any value outside the table.
int32_t threadCountOf(int32_t threading);

struct RunPlan {
    int32_t threads = 0;      // 0: the calling thread does all rows
    int32_t rowsPerBand = 0;  // rows of each thread's band of output rows
};

// n threads give n / planes threads per plane; each thread takes an equal
// band of rows of every plane, which keeps the per-plane share of work and
// reads the map once for all planes.
RunPlan planRun(int32_t threadCount, int32_t planes, int32_t outputHeight);

}  // namespace core2d
