// UndistFilter::run: checks the images, then remaps all planes on the
// calling thread or on chunks of rows in worker threads.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "image_access.h"
#include "remap_kernels.h"
#include "run_plan.h"
#include "undist_filter.h"
#include "zrbBase/exception.h"

namespace Zrb::Core2D {
namespace {

// Workers are joined when this goes out of scope, also when starting a later
// one fails, so no thread outlives the run.
void runChunks(RemapKernel kernel, const RemapJob& whole, const RunPlan& plan) {
    if (plan.threads == 0) {
        kernel(whole);
        return;
    }
    std::atomic<int64_t> nextRow{0};
    const auto work = [&] {
        for (;;) {
            const int64_t first = nextRow.fetch_add(plan.rowsPerChunk, std::memory_order_relaxed);
            if (first >= whole.rowCount) {
                return;
            }
            RemapJob chunk = whole;
            chunk.firstRow = static_cast<int32_t>(first);
            chunk.rowCount = std::min(plan.rowsPerChunk, whole.rowCount - chunk.firstRow);
            kernel(chunk);
        }
    };
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(plan.threads));
    for (int32_t j = 0; j < plan.threads; ++j) {
        workers.emplace_back(work);
    }
}

}  // namespace

void UndistFilter::run(int32_t threading, ZRCImgHandle input, ZRCImgHandle output) const {
    if (input == output) {
        throw zrbBase::invalid_argument("Input and output must be different images");
    }
    const ImageFacts in = imageFacts(input);
    const ImageFacts out = imageFacts(output);
    if (in.width != inputWidth_ || in.height != inputHeight_) {
        throw zrbBase::runtime_error("Input image dimension mismatch");
    }
    if (out.width != outputWidth_ || out.height != outputHeight_) {
        throw zrbBase::runtime_error("Output image dimension mismatch");
    }
    if (in.dataType != out.dataType) {
        throw zrbBase::runtime_error("Input/output image data type mismatch");
    }
    if (in.planes != out.planes || in.planes < 1 || in.planes > kMaxPlanes) {
        throw zrbBase::runtime_error("Input/output image color type mismatch");
    }
    const RunPlan plan = planRun(threadCountOf(threading), in.planes, outputHeight_);
    const RemapKernel kernel = remapKernelFor(bitsPerPixel(out.dataType));
    if (kernel == nullptr) {
        throw zrbBase::runtime_error("Unsupported image data type");
    }
    if (interpolation_ != 1) {
        throw zrbBase::runtime_error("Unsupported interpolation mode");
    }

    RemapJob job = RemapJob::overMap(sourceX_.get(), sourceY_.get(), outputWidth_, outputHeight_,
                                     inputWidth_, inputHeight_);
    // Planes before one without linear access are still written, as if
    // the planes were done one after the other.
    bool accessFailed = false;
    for (int32_t p = 0; p < in.planes; ++p) {
        const bool sourceOk = linearAccess(input, p, job.input[p]);
        const bool targetOk = linearAccess(output, p, job.output[p]);
        if (!sourceOk || !targetOk) {
            accessFailed = true;
            break;
        }
        job.planes = p + 1;
    }
    if (job.planes > 0) {
        runChunks(kernel, job, plan);
    }
    if (accessFailed) {
        throw zrbBase::runtime_error("Linear access failed");
    }
}

}  // namespace Zrb::Core2D
