/*
 * Checks that Attempt turns a callable's return value, or what it throws, into an outcome, and
 * that the wait timeout message gives its duration in seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "quillbay/outcome.h"
#include "quillbay/script_engine.h"

namespace {

using Quillbay::Attempt;
using Quillbay::Error;

TEST(Outcome, AttemptGivesTheValueOrWhatWasThrown) {
    const auto value = Attempt([] { return std::make_unique<int>(7); });
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value.value(), 7);

    const auto failed = Attempt([]() -> int { throw std::out_of_range("index 3 of 2"); });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), Error{"index 3 of 2"});

    const auto nothing = Attempt([] {});
    EXPECT_TRUE(nothing.ok());
    // A thrown int is no standard exception and has no message of its own, so the error gets the
    // fixed text "Unknown exception".
    const auto unknown = Attempt([] { throw 42; });
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "Unknown exception");
}

TEST(Outcome, TheSingleImageTimeoutNamesTheWaitTime) {
    const Quillbay::AcquisitionTiming standard;
    EXPECT_EQ(Quillbay::WaitTimeoutMessage(standard.waitTimeout),
              "timeout during wait after 10 seconds");
    // 200 ms is written as 0.2 seconds, not rounded to whole seconds.
    EXPECT_EQ(Quillbay::WaitTimeoutMessage(std::chrono::milliseconds(200)),
              "timeout during wait after 0.2 seconds");
}

}  // namespace
