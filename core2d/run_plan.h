// How a run shares its rows out among worker threads.
#pragma once

#include <cstdint>

namespace Zrb::Core2D {

// Total thread count of a ThreadingMode value (0: the calling thread only).
// Throws "Unsupported threading type" for any value outside the table.
int32_t threadCountOf(int32_t threading);

struct RunPlan {
    int32_t threads = 0;       // 0: the calling thread does all rows
    int32_t rowsPerChunk = 0;  // rows a worker takes at a time
};

// n threads give n / planes threads per plane, so t * planes workers in all.
// Each worker does all planes of the rows it takes, which reads the map once
// for all planes. Workers take small chunks of rows in turn rather than one
// fixed band each, so a worker that gets less processor time (more workers
// than cores, other load) does not hold up the run.
RunPlan planRun(int32_t threadCount, int32_t planes, int32_t outputHeight);

}  // namespace Zrb::Core2D
