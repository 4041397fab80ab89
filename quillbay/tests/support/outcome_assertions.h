// Outcomes in test assertions: ASSERT_TRUE(Succeeded(outcome)) names the
// error when there is one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quillbay/outcome.h"

namespace Quillbay::Test {

// The error text of an outcome, empty for a success.
template <class T>
std::string ErrorText(const Outcome<T>& outcome) {
    return outcome.ok() ? std::string() : outcome.error().message;
}

template <class T>
::testing::AssertionResult Succeeded(const Outcome<T>& outcome) {
    if (outcome.ok()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "failed: " << outcome.error().message;
}

}  // namespace Quillbay::Test
