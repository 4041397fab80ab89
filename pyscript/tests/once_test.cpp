// Concurrent first calls: the discovery and the loading run once for all of
// them, and a failed initialisation is tried again by the next caller.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "installation_fixture.h"

namespace {

constexpr int threadCount = 8;

// Runs the calls at once and returns each thread's result and error text.
template <class Call>
std::vector<std::pair<int32_t, std::string>> callTogether(Call call) {
    std::vector<std::pair<int32_t, std::string>> results(threadCount);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threadCount) {
                std::this_thread::yield();
            }
            const int32_t result = call();
            results[i] = {result, result == 0 ? std::string() : storedErrorText()};
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return results;
}

TEST(PyScriptOneTimeInitialisation, ConcurrentFirstCallsDiscoverAndLoadOnce) {
    Installation inst;
    inst.setPythonVersion(3, 12, 1);
    inst.usePyenv("3.12.1\n");
    inst.addRuntime("3.12.1", "lib/libpython3.12.so.1.0");
    const fs::path extension = inst.addExtension(FAKE_EXTENSION, "_zrb.so");
    const PyScriptApi& api = inst.api();

    const auto results = callTogether([&] {
        void* context = nullptr;
        PythonVersion version{};
        return api.createOrGetContext(&version, &context);
    });
    for (const auto& [result, text] : results) {
        EXPECT_EQ(result, 0) << text;
    }
    EXPECT_EQ(inst.pythonRuns(), 1);
    EXPECT_EQ(Installation::lastCallOf(extension).callCount, threadCount);
}

TEST(PyScriptOneTimeInitialisation, EachWaitingCallerRetriesAFailedDiscovery) {
    Installation inst;
    inst.setPythonOutput("");
    const PyScriptApi& api = inst.api();

    const auto results = callTogether([&] {
        void* context = nullptr;
        PythonVersion version{};
        return api.createOrGetContext(&version, &context);
    });
    for (const auto& [result, text] : results) {
        EXPECT_EQ(static_cast<uint32_t>(result), 0x80000001u);
        EXPECT_EQ(text, "error parsing python environment");
    }
    EXPECT_EQ(inst.pythonRuns(), threadCount);
}

}  // namespace
