// What an entry of the extension module returns and records when its body
// throws: the kit libraries' one conversion, with the entries' own text for
// a failed allocation.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "ZRBase.h"
#include "run_entry.h"
#include "zrbBase/exception.h"
#include "zrbBase/recorded_error.h"

namespace {

struct Case {
    const char* name;
    std::function<void()> body;
    uint32_t code;
    const char* text;
};

class RunEntry : public ::testing::TestWithParam<Case> {};

TEST_P(RunEntry, ReturnsTheCodeAndRecordsTheText) {
    const Case& c = GetParam();
    ZRBClearError();
    EXPECT_EQ(static_cast<uint32_t>(Contracts::Python::runEntry(c.body)), c.code);
    const zrbBase::RecordedError recorded = zrbBase::readRecordedError();
    EXPECT_EQ(static_cast<uint32_t>(recorded.code), c.code);
    EXPECT_EQ(recorded.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RunEntry,
    ::testing::Values(
        // As in every other kit library; the entries once gave 0x80000001.
        Case{"std_out_of_range", [] { throw std::out_of_range("index 3"); }, 0x80000030, "index 3"},
        Case{"std_bad_alloc", [] { throw std::bad_alloc(); }, 0x80000005, "out of memory"},
        Case{"family_member", [] { throw zrbBase::handle_error("object is not a valid handle"); },
             0x8000001D, "object is not a valid handle"},
        Case{"std_runtime_error", [] { throw std::runtime_error("failed"); }, 0x80000001, "failed"},
        Case{"anything_else", [] { throw 42; }, 0x80000001, "Unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunEntrySuccess, ReturnsZeroAndLeavesTheStoreAlone) {
    ZRBRecordError(7, "earlier");
    EXPECT_EQ(Contracts::Python::runEntry([] {}), 0);
    EXPECT_EQ(zrbBase::readRecordedError().text, "earlier");
}

}  // namespace
