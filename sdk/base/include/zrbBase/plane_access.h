// Linear access to one plane of a kit image: sample (x, y) lies at
// base + x * xinc + y * yinc. The increments are signed byte steps, so
// interleaved planes, padded rows and bottom-up images are all one case.
#pragma once

#include <cstddef>

namespace zrbBase {

struct PlaneAccess {
    std::byte* base = nullptr;
    std::ptrdiff_t xinc = 0;
    std::ptrdiff_t yinc = 0;

    std::byte* at(std::ptrdiff_t x, std::ptrdiff_t y) const { return base + x * xinc + y * yinc; }
};

}  // namespace zrbBase
