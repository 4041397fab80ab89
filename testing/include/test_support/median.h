// The middle of a benchmark's measurements: turns on a busy machine
// scatter, and the median is what a single slow turn cannot move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace TestSupport {

// The upper middle value for an even count; throws for none.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("median of no values");
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace TestSupport
