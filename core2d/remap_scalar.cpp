// The reference kernels: one pixel at a time, plane after plane.
#include "remap_kernels.h"

namespace Zrb::Core2D {
namespace {

// Goes plane after plane, and within each plane row after row, storing remapSample's result for
// each pixel; a chunk covers only rows firstRow to firstRow + rowCount - 1.
template <class Sample>
void remapRowsScalar(const RemapJob& job) {
    for (int32_t p = 0; p < job.planes; ++p) {
        const zrbBase::PlaneAccess& in = job.input[p];
        const zrbBase::PlaneAccess& out = job.output[p];
        // For 16-bit samples odd byte steps round down, so an xinc of 3 steps 2 bytes.
        const std::ptrdiff_t outXinc = targetIncrement<Sample>(out.xinc);
        const std::ptrdiff_t outYinc = targetIncrement<Sample>(out.yinc);
        for (int32_t r = job.firstRow; r < job.firstRow + job.rowCount; ++r) {
            // Widened before multiplying so the map index of late rows in large maps stays exact.
            const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(r) * job.outputWidth;
            const float* sx = job.sourceX + first;
            const float* sy = job.sourceY + first;
            // r is the absolute output row, so chunks run by different workers write disjoint rows
            // of the same target.
            std::byte* target = out.base + r * outYinc;
            for (int32_t u = 0; u < job.outputWidth; ++u, target += outXinc) {
                storeSample(target,
                            remapSample<Sample>(in, job.inputWidth, job.inputHeight, sx[u], sy[u]));
            }
        }
    }
}

}  // namespace

void remapRowsScalar8(const RemapJob& job) {
    remapRowsScalar<uint8_t>(job);
}
void remapRowsScalar16(const RemapJob& job) {
    remapRowsScalar<uint16_t>(job);
}

RemapKernel remapKernelFor(int32_t bitsPerPixel) {
#if defined(ZRC2D_HAVE_AVX2)
    // The CPU is queried once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        return bitsPerPixel == 8    ? remapRowsAvx2_8
               : bitsPerPixel == 16 ? remapRowsAvx2_16
                                    : nullptr;
    }
#endif
    // Used when AVX2 is not compiled in or not supported.
    return bitsPerPixel == 8 ? remapRowsScalar8 : bitsPerPixel == 16 ? remapRowsScalar16 : nullptr;
}

}  // namespace Zrb::Core2D
