/*
 * Checks that guarded turns each thrown exception into a status code and records its text in the
 * calling thread's error store, that a call which throws nothing returns 0 and leaves the store as
 * it was, and that each thread has its own store. The cases run in catch order, so a derived
 * exception type must come out with its own code, not its base's.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "ZRBase.h"
#include "zrbBase/exception.h"
#include "zrbBase/export_guard.h"

namespace {

// Reads the store by the two-call pattern; the announced size counts the terminating NUL, which
// the resize drops.
std::string storedText(int32_t* code) {
    size_t size = 0;
    EXPECT_EQ(ZRBReadError(code, nullptr, &size), 0);
    std::string text(size, '\0');
    EXPECT_EQ(ZRBReadError(code, text.data(), &size), 0);
    text.resize(size - 1);
    return text;
}

struct Case {
    const char* name;
    std::function<void()> thrower;
    uint32_t code;
    const char* text;
};

class ExportGuard : public ::testing::TestWithParam<Case> {};

TEST_P(ExportGuard, MapsEachExceptionToItsCodeAndRecordsTheText) {
    const Case& c = GetParam();
    // Cleared first, so the text read back comes from this throw alone.
    ZRBClearError();
    EXPECT_EQ(static_cast<uint32_t>(zrbBase::guarded(c.thrower)), c.code);
    int32_t code = 0;
    EXPECT_EQ(storedText(&code), c.text);
    EXPECT_EQ(static_cast<uint32_t>(code), c.code);
}

// Each case pairs a thrower with the code and text guarded must give: a family exception built
// with its own code keeps it, as 0x80000042 shows, standard exceptions map by their type, and
// anything that is no exception gets the generic code and a fixed text.
INSTANTIATE_TEST_SUITE_P(
    CatchOrder, ExportGuard,
    ::testing::Values(
        Case{"family_own_code", [] { throw zrbBase::runtime_error("boom", 0x80000042); },
             0x80000042, "boom"},
        Case{"argument_null", [] { throw zrbBase::argument_null("null"); }, 0x80000002, "null"},
        Case{"handle_error", [] { throw zrbBase::handle_error("h"); }, 0x8000001D, "h"},
        Case{"family_out_of_range", [] { throw zrbBase::out_of_range("r"); }, 0x80000030, "r"},
        Case{"invalid_state", [] { throw zrbBase::invalid_state("s"); }, 0x80000032, "s"},
        Case{"family_overflow", [] { throw zrbBase::overflow_error("o"); }, 0x8000002B, "o"},
        Case{"family_underflow", [] { throw zrbBase::underflow_error("u"); }, 0x80000016, "u"},
        Case{"family_bad_alloc", [] { throw zrbBase::bad_alloc(); }, 0x80000005, "bad allocation"},
        Case{"std_invalid_argument", [] { throw std::invalid_argument("ia"); }, 0x80000002, "ia"},
        Case{"std_out_of_range", [] { throw std::out_of_range("oor"); }, 0x80000030, "oor"},
        Case{"std_domain_error", [] { throw std::domain_error("dom"); }, 0x80000007, "dom"},
        Case{"std_bad_alloc", [] { throw std::bad_alloc(); }, 0x80000005, "std::bad_alloc"},
        Case{"std_overflow", [] { throw std::overflow_error("of"); }, 0x8000002B, "of"},
        Case{"std_runtime", [] { throw std::runtime_error("rt"); }, 0x80000001, "rt"},
        Case{"anything_else", [] { throw 42; }, 0x80000001, "Unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

// A successful call returns 0 and writes nothing, so the text recorded before it is still the one
// read back.
TEST(ExportGuardSuccess, ReturnsZeroAndLeavesTheStoreAlone) {
    ZRBRecordError(7, "earlier");
    EXPECT_EQ(zrbBase::guarded([] {}), 0);
    int32_t code = 0;
    EXPECT_EQ(storedText(&code), "earlier");
}

TEST(ErrorStore, IsPerThread) {
    ZRBRecordError(1, "main thread");
    // A new thread starts with an empty store, no text and code 0, and what it records never
    // reaches the main thread's store.
    std::thread other([] {
        int32_t code = -1;
        EXPECT_EQ(storedText(&code), "");
        EXPECT_EQ(code, 0);
        ZRBRecordError(2, "other thread");
    });
    other.join();
    int32_t code = 0;
    EXPECT_EQ(storedText(&code), "main thread");
    EXPECT_EQ(code, 1);
}

}  // namespace
