// Entries called from several threads at once: each takes the interpreter
// lock itself, and a handle may be released on another thread than the one
// that made it.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "python_fixture.h"

using namespace Contracts::Python::Test;

TEST_F(PythonTest, TwoThreadsCallAtOnceAndReleaseEachOthersHandles) {
    exec("def tag(prefix, number):\n    return '%s-%d' % (prefix, len(number))\n");
    Handle tag = eval("tag");
    const size_t before = ZRBLiveHandleCount();

    constexpr int kRounds = 300;
    std::mutex handedOverMutex;
    std::vector<Handle> handedOver;  // made by one thread, released by the other
    std::atomic<int> failures{0};

    const auto work = [&](char16_t name) {
        for (int round = 0; round < kRounds; ++round) {
            Handle prefix = text(std::u16string(1, name));
            Handle digits = text(std::u16string(static_cast<size_t>(round % 7), u'x'));
            Handle arguments = tuple({prefix.get(), digits.get()});
            Handle result = call(tag.get(), arguments.get());
            const std::u16string expected =
                std::u16string(1, name) + u"-" + static_cast<char16_t>(u'0' + round % 7);
            if (readText(result.get()) != expected) {
                ++failures;
            }
            std::lock_guard lock(handedOverMutex);
            handedOver.push_back(std::move(result));
            if (handedOver.size() > 8) {
                handedOver.erase(handedOver.begin());
            }
        }
    };
    std::thread first(work, u'a');
    std::thread second(work, u'b');
    // A third caller that only evaluates, as an acquisition thread would
    // while the GUI thread reads results.
    std::thread third([&] {
        for (int round = 0; round < kRounds; ++round) {
            Handle value = eval("str(sum(range(100)))");
            if (readText(value.get()) != u"4950") {
                ++failures;
            }
        }
    });
    first.join();
    second.join();
    third.join();
    handedOver.clear();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

// A thread Python did not start keeps its Python thread state from one call
// to the next (what the thread keeps in a threading.local is still there)
// and gives it up when it ends (and with it what it kept).
TEST_F(PythonTest, AThreadKeepsItsPythonStateFromCallToCallUntilItEnds) {
    exec(
        "import threading, weakref\n"
        "class Kept:\n"
        "    pass\n"
        "per_thread = threading.local()\n");
    std::thread caller([&] {
        exec(
            "per_thread.kept = Kept()\n"
            "kept_ref = weakref.ref(per_thread.kept)\n");
        EXPECT_TRUE(readBool(eval("hasattr(per_thread, 'kept')").get()));
    });
    caller.join();
    EXPECT_FALSE(readBool(eval("hasattr(per_thread, 'kept')").get()));
    EXPECT_TRUE(readBool(eval("kept_ref() is None").get()));
}
