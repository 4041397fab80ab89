#include "quillbay/statistics_window.h"

#include <cmath>
#include <limits>

namespace Quillbay {

ImageRates StatisticsWindow::Add(int64_t timeNs, uint64_t bytes) {
    samples_[writeIndex_] = {timeNs, bytes};
    writeIndex_ = (writeIndex_ + 1) % kSamples;
    if (writeIndex_ == 0) {
        full_ = true;
    }
    return Rates();
}

ImageRates StatisticsWindow::Rates() const {
    const std::size_t count = full_ ? kSamples : writeIndex_;
    if (count < 2) {
        return {};
    }
    const Sample& newest = samples_[(writeIndex_ + kSamples - 1) % kSamples];
    const Sample& oldest = samples_[full_ ? writeIndex_ : 0];
    // Whole microseconds, as the rates are published.
    const int64_t elapsedUs = (newest.timeNs - oldest.timeNs) / 1000;
    if (elapsedUs < 1) {
        return {};
    }
    const double seconds = static_cast<double>(elapsedUs) / 1e6;
    // The images that arrived within the interval: all but the oldest,
    // whose arrival starts it.
    double total = -static_cast<double>(oldest.bytes);
    for (std::size_t i = 0; i < count; ++i) {
        total += static_cast<double>(samples_[i].bytes);
    }
    const double dataRate = std::round(total / seconds);
    // 2^64 itself does not fit.
    constexpr double kLimit = 18446744073709551615.0;
    return {
        dataRate >= kLimit ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(dataRate),
        static_cast<double>(count - 1) / seconds};
}

}  // namespace Quillbay
