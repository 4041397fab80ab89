// The rates of the last images of an acquisition run: a ring of 30 samples
// (time stamp, byte size) over which frame rate and data rate are taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quillbay {

struct ImageRates {
    uint64_t dataRate = 0;  // bytes per second, rounded
    double fps = 0.0;

    bool operator==(const ImageRates&) const = default;
};

class StatisticsWindow {
public:
    static constexpr std::size_t kSamples = 30;

    // Records an image delivered at timeNs (monotonic nanoseconds) and
    // returns the rates over the window: from the oldest sample kept to this
    // one, counting the images that arrived after the oldest, so that images
    // of one size give a data rate of the frame rate times their size. Both
    // rates are 0 while fewer than two samples are kept or when they lie
    // less than a microsecond apart.
    ImageRates Add(int64_t timeNs, uint64_t bytes);

private:
    struct Sample {
        int64_t timeNs = 0;
        uint64_t bytes = 0;
    };

    ImageRates Rates() const;

    std::array<Sample, kSamples> samples_{};
    std::size_t writeIndex_ = 0;
    bool full_ = false;
};

}  // namespace Quillbay
