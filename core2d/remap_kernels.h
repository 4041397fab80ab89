// The per-pixel remap of a band of output rows, one kernel per sample size.
// Every kernel gives the same bits as remapRowsScalar; the vector ones only
// change how many pixels are done at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lens_model.h"
#include "zrbBase/plane_access.h"

namespace Zrb::Core2D {

inline constexpr int kMaxPlanes = 4;

// Output rows firstRow .. firstRow + rowCount - 1 of every plane. Row r of a
// target plane starts at base + r * yinc; its source positions at
// sourceX/sourceY + r * outputWidth.
struct RemapJob {
    const float* sourceX = nullptr;
    const float* sourceY = nullptr;
    int32_t outputWidth = 0;
    int32_t firstRow = 0;
    int32_t rowCount = 0;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    int32_t planes = 0;
    std::array<zrbBase::PlaneAccess, kMaxPlanes> input{};  // only read
    std::array<zrbBase::PlaneAccess, kMaxPlanes> output{};

    // All rows of a map of outputWidth x outputHeight source positions into
    // an input of inputWidth x inputHeight; the planes are the caller's.
    static RemapJob overMap(const float* sourceX, const float* sourceY, int32_t outputWidth,
                            int32_t outputHeight, int32_t inputWidth, int32_t inputHeight) {
        RemapJob job;
        job.sourceX = sourceX;
        job.sourceY = sourceY;
        job.outputWidth = outputWidth;
        job.rowCount = outputHeight;
        job.inputWidth = inputWidth;
        job.inputHeight = inputHeight;
        return job;
    }
};

using RemapKernel = void (*)(const RemapJob&);

void remapRowsScalar8(const RemapJob& job);
void remapRowsScalar16(const RemapJob& job);
#if defined(ZRC2D_HAVE_AVX2)
void remapRowsAvx2_8(const RemapJob& job);
void remapRowsAvx2_16(const RemapJob& job);
#endif

// The fastest kernel this processor runs for 8 or 16 bits per sample;
// nullptr for any other size.
RemapKernel remapKernelFor(int32_t bitsPerPixel);

// 16-bit targets are addressed in whole samples: odd byte steps round down.
static inline std::ptrdiff_t evenIncrement(std::ptrdiff_t inc) {
    return inc & ~std::ptrdiff_t{1};
}

template <class Sample>
static inline std::ptrdiff_t targetIncrement(std::ptrdiff_t inc) {
    return sizeof(Sample) == 2 ? evenIncrement(inc) : inc;
}

template <class Sample>
static inline float sampleAt(const std::byte* p) {
    Sample s;
    __builtin_memcpy(&s, p, sizeof s);
    return static_cast<float>(s);
}

// One output sample: the bilinear blend of the four source samples around
// (sx, sy), truncated toward zero; 0 when the neighbourhood leaves the image.
template <class Sample>
static inline Sample remapSample(const zrbBase::PlaneAccess& in, int32_t width, int32_t height,
                                 float sx, float sy) {
    const int32_t x0 = cornerOf(sx);
    const int32_t y0 = cornerOf(sy);
    if (!(x0 >= 0 && x0 < width - 1 && y0 >= 0 && y0 < height - 1)) {
        return 0;
    }
    const std::array<float, 4> w = weightsOf(sx, sy);
    const std::byte* p = in.at(x0, y0);
    const float value = sampleAt<Sample>(p) * w[0] + sampleAt<Sample>(p + in.xinc) * w[1] +
                        sampleAt<Sample>(p + in.yinc) * w[2] +
                        sampleAt<Sample>(p + in.xinc + in.yinc) * w[3];
    return static_cast<Sample>(static_cast<int32_t>(value));
}

template <class Sample>
static inline void storeSample(std::byte* p, Sample s) {
    __builtin_memcpy(p, &s, sizeof s);
}

}  // namespace Zrb::Core2D
