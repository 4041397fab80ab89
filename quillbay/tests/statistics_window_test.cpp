#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quillbay/statistics_window.h"

namespace {

using Quillbay::ImageRates;
using Quillbay::StatisticsWindow;

constexpr int64_t kMs = 1'000'000;

struct Sample {
    int64_t timeNs;
    uint64_t bytes;
};

struct Case {
    const char* name;
    std::vector<Sample> samples;
    ImageRates expected;  // after the last sample
};

class StatisticsRates : public ::testing::TestWithParam<Case> {};

TEST_P(StatisticsRates, AfterTheLastSample) {
    StatisticsWindow window;
    ImageRates rates;
    for (const Sample& sample : GetParam().samples) {
        rates = window.Add(sample.timeNs, sample.bytes);
    }
    EXPECT_EQ(rates.dataRate, GetParam().expected.dataRate);
    EXPECT_DOUBLE_EQ(rates.fps, GetParam().expected.fps);
}

INSTANTIATE_TEST_SUITE_P(
    Window, StatisticsRates,
    ::testing::Values(
        Case{"first_image", {{5 * kMs, 768}}, {0, 0.0}},
        // The image that arrived within the 10 ms: 768 bytes.
        Case{"second_image", {{5 * kMs, 768}, {15 * kMs, 768}}, {76800, 100.0}},
        Case{"three_images", {{0, 100}, {250 * kMs, 200}, {500 * kMs, 300}}, {1000, 4.0}},
        // Whole microseconds only: 999 ns are none.
        Case{"under_a_microsecond", {{1000, 768}, {1999, 768}}, {0, 0.0}},
        Case{"one_microsecond", {{1000, 1}, {2999, 1}}, {1000000, 1e6}},
        Case{"clock_going_back", {{10 * kMs, 768}, {5 * kMs, 768}}, {0, 0.0}},
        // 1 byte in 2 s, 5 bytes in 2 s, 5 bytes in 4 s: halves round up.
        Case{"rounds_half_up", {{0, 7}, {2000 * kMs, 1}}, {1, 0.5}},
        Case{"rounds_two_and_a_half_up", {{0, 7}, {2000 * kMs, 5}}, {3, 0.5}},
        Case{"rounds_down", {{0, 7}, {4000 * kMs, 5}}, {1, 0.25}},
        // 2^64 - 1 bytes per second at most.
        Case{"saturates", {{0, UINT64_MAX}, {1000, UINT64_MAX}}, {UINT64_MAX, 1e6}}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples at 0 s and then every 10 ms from 1 s on, of 1, 2, 3, ... bytes:
// which sample is the oldest shows in the elapsed time.
TEST(StatisticsWindow, SlidesOnceThirtySamplesAreKept) {
    StatisticsWindow window;
    const auto timeOf = [](int i) { return i == 0 ? int64_t{0} : 1000 * kMs + i * 10 * kMs; };
    ImageRates rates;
    for (int i = 0; i < 30; ++i) {
        rates = window.Add(timeOf(i), static_cast<uint64_t>(i + 1));
    }
    // From the one at 0 s to the one at 1.29 s; 2 + ... + 30 bytes arrived
    // after the first.
    EXPECT_DOUBLE_EQ(rates.fps, 29 / 1.29);
    EXPECT_EQ(rates.dataRate, 360u);  // 464 / 1.29 = 359.7

    // The next one takes the first one's place: 1.01 s to 1.30 s, 3 + ... + 31 bytes.
    rates = window.Add(timeOf(30), 31);
    EXPECT_DOUBLE_EQ(rates.fps, 29 / 0.29);
    EXPECT_EQ(rates.dataRate, 1700u);  // 493 / 0.29

    // And so on, around the ring: after sixty, 1.30 s to 1.59 s, 32 + ... + 60 bytes.
    for (int i = 31; i < 60; ++i) {
        rates = window.Add(timeOf(i), static_cast<uint64_t>(i + 1));
    }
    EXPECT_DOUBLE_EQ(rates.fps, 100.0);
    EXPECT_EQ(rates.dataRate, 4600u);  // 1334 / 0.29
}

// What the information bar shows: images of one size at a steady rate give
// the frame rate times the image size, from the second image on and as the
// window slides.
TEST(StatisticsWindow, TheDataRateIsTheFrameRateTimesTheImageSize) {
    StatisticsWindow window;
    constexpr uint64_t kBytes = 1024 * 1024;
    for (int i = 0; i < 45; ++i) {
        const ImageRates rates = window.Add(i * 40 * kMs, kBytes);
        if (i > 0) {
            EXPECT_DOUBLE_EQ(rates.fps, 25.0) << "image " << i;
            EXPECT_EQ(rates.dataRate, 25 * kBytes) << "image " << i;
        }
    }
}

}  // namespace
