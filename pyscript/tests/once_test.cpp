// Concurrent first calls: the discovery and the loading run once for all of
// them, and a failed initialisation is tried again by the next caller.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "installation.h"
#include "zrbBase/recorded_error.h"

namespace {

using namespace Zrb::PyScript::Test;

constexpr int threadCount = 8;

// Asks for the context on all threads at once and returns each thread's
// result and error text.
std::vector<std::pair<int32_t, std::string>> requestContextsTogether(const PyScriptApi& api) {
    std::vector<std::pair<int32_t, std::string>> results(threadCount);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threadCount) {
                std::this_thread::yield();
            }
            void* context = nullptr;
            PythonVersion version{};
            const int32_t result = api.createOrGetContext(&version, &context);
            results[i] = {result, result == 0 ? std::string() : zrbBase::readRecordedError().text};
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return results;
}

TEST(PyScriptOneTimeInitialisation, ConcurrentFirstCallsDiscoverAndLoadOnce) {
    Installation inst;
    const ActivePython python = inst.activatePython(12, 1, "_zrb.so");

    for (const auto& [result, text] : requestContextsTogether(inst.api())) {
        EXPECT_EQ(result, 0) << text;
    }
    EXPECT_EQ(inst.pythonRuns(), 1);
    EXPECT_EQ(Installation::lastCallOf(python.extension).callCount, threadCount);
}

TEST(PyScriptOneTimeInitialisation, EachWaitingCallerRetriesAFailedDiscovery) {
    Installation inst;
    inst.setPythonOutput("");

    for (const auto& [result, text] : requestContextsTogether(inst.api())) {
        EXPECT_EQ(static_cast<uint32_t>(result), 0x80000001u);
        EXPECT_EQ(text, "error parsing python environment");
    }
    EXPECT_EQ(inst.pythonRuns(), threadCount);
}

}  // namespace
