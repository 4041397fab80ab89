// Reference counting and the error store under concurrent callers; this
// suite also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "counted_object.h"
#include "zrbBase/recorded_error.h"

using namespace Contracts::Kit::Test;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 5000;

TEST(HandleThreadsTest, ConcurrentAddAndReleaseDisposeExactlyOnce) {
    for (int repeat = 0; repeat < 20; ++repeat) {
        std::atomic<int> disposals{0};
        // The handle starts with one reference, and the loop adds kThreads - 1 more, so each
        // thread owns exactly one.
        ZRBHandle handle = makeCounted(&disposals);
        // Every thread owns a share of references and gives them back while
        // the others take and return their own; the very last release
        // happens on whichever thread comes last.
        for (int i = 0; i < kThreads - 1; ++i) {
            ZRBAddReference(handle);
        }
        // Holds every thread until all are created, so their calls overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go) {
                    std::this_thread::yield();
                }
                // Each round adds before its query and releases after it, so a round never brings
                // the count to zero while the thread's own share is still held.
                for (int i = 0; i < kRounds / 10; ++i) {
                    ZRBAddReference(handle);
                    void* object = nullptr;
                    ZRBQueryInterface(handle, secondType(), &object);
                    ZRBReleaseReference(handle);
                }
                // Each thread gives back its share, and whichever release brings the count to zero
                // disposes the object.
                ZRBReleaseReference(handle);
            });
        }
        go = true;
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(disposals, 1);
        // After disposal the handle names an old generation and is refused.
        EXPECT_EQ(ZRBReleaseReference(handle), ZRB_E_HANDLE);
    }
}

// Disposed by the default slot, which deletes it: a query that reads it
// after the last release reads freed memory.
class HeapObject final : public ZRB::IDisposableType {
public:
    explicit HeapObject(std::atomic<int>* disposals) : disposals_(disposals) {}
    // Counts in the destructor, so the count rises only when the object is actually destroyed.
    ~HeapObject() override { disposals_->fetch_add(1); }
    // Reports one interface and fills the entry only when there is room, which lets the attach
    // step cache the list.
    int32_t GetInterfaces(ZRB::InterfaceEntry* entries, std::size_t* count) override {
        if (entries != nullptr && *count > 0) {
            entries[0] = {firstType(), this};
        }
        *count = 1;
        return 0;
    }

private:
    std::atomic<int>* disposals_;
};

TEST(HandleThreadsTest, AQueryRacingTheLastReleaseNeverReadsADisposedObject) {
    for (int repeat = 0; repeat < 20; ++repeat) {
        std::atomic<int> disposals{0};
        void* block = nullptr;
        // The 1-byte block goes unused, because this object lives on the heap instead.
        ZRBHandle handle = ZRBAllocateObject(1, &block);
        auto object = std::make_unique<HeapObject>(&disposals);
        // release() hands the object to the table, which disposes of it on the last release.
        ASSERT_EQ(ZRBAttachObject(handle, static_cast<ZRB::IDisposableType*>(object.release())),
                  ZRB_OK);
        std::atomic<bool> started{false};
        std::thread querier([&] {
            void* found = nullptr;
            started = true;
            // Spins until a query fails, which happens once the release below has made the handle
            // stale; a found entry is only returned after the generation is checked again.
            while (ZRBQueryInterface(handle, firstType(), &found) == ZRB_OK) {
            }
        });
        while (!started) {
            std::this_thread::yield();
        }
        // This is the only reference, so it disposes the object while the querier may be in the
        // middle of a query.
        ZRBReleaseReference(handle);
        querier.join();
        // The object must be destroyed exactly once, however the race fell.
        EXPECT_EQ(disposals, 1);
    }
}

TEST(HandleThreadsTest, ManyHandlesCreatedAndReleasedInParallelAllDispose) {
    std::atomic<int> disposals{0};
    const size_t before = ZRBLiveHandleCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds / 5; ++i) {
                ZRBHandle handle = makeCounted(&disposals);
                // The count goes 1, 2, 1, 0, so each handle is disposed within its own round.
                ZRBAddReference(handle);
                ZRBReleaseReference(handle);
                ZRBReleaseReference(handle);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Four threads times 1000 rounds gives 4000 disposals.
    EXPECT_EQ(disposals, kThreads * (kRounds / 5));
    // Every slot taken in this test has been returned.
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

TEST(HandleThreadsTest, EachThreadReadsOnlyItsOwnError) {
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, so each thread builds its own text.
        threads.emplace_back([t, &mismatches] {
            const std::string mine = "error of thread " + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                ZRBRecordError(t + 1, mine.c_str());
                // The record is per thread, so no other thread's recording can land between this
                // thread's write and its read.
                const zrbBase::RecordedError error = zrbBase::readRecordedError();
                if (error.code != t + 1 || error.text != mine) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
