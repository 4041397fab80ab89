/*
 * Tests LatestSlot, a single-value slot that holds a shared_ptr and tells the publisher when a
 * delivery has to be arranged. Publish and Clear return true only for the first change after the
 * last BeginDelivery; later publishes in the same batch just replace the value, so the newest one
 * wins. BeginDelivery opens the next batch, and Current reads the value the delivery should use.
 * The last test runs three producer threads against one consumer thread to check that arranged
 * deliveries never pile up.
 */
#include "zrb/ui/latest_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Zrb::UI::LatestSlot;

TEST(LatestSlot, NullIsIgnoredAndKeepsTheValue) {
    LatestSlot<int> slot;
    // Null is refused, and it neither changes the value nor arranges a delivery.
    EXPECT_FALSE(slot.Publish(nullptr));
    EXPECT_EQ(slot.Current(), nullptr);
    EXPECT_FALSE(slot.Pending());

    auto first = std::make_shared<int>(1);
    EXPECT_TRUE(slot.Publish(first));
    EXPECT_FALSE(slot.Publish(nullptr));
    EXPECT_EQ(slot.Current(), first);
}

TEST(LatestSlot, OneDeliveryPerBatchAndTheNewestWins) {
    LatestSlot<int> slot;
    EXPECT_TRUE(slot.Publish(std::make_shared<int>(1)));
    // Publishes after the first in a batch return false, since a delivery is already arranged;
    // they only replace the value.
    EXPECT_FALSE(slot.Publish(std::make_shared<int>(2)));
    EXPECT_FALSE(slot.Publish(std::make_shared<int>(3)));
    EXPECT_TRUE(slot.Pending());

    slot.BeginDelivery();
    EXPECT_EQ(*slot.Current(), 3);
    // BeginDelivery opened a new batch, so the next publish has to arrange a delivery again.
    EXPECT_TRUE(slot.Publish(std::make_shared<int>(4)));
}

TEST(LatestSlot, ClearDropsTheValueAndJoinsTheBatch) {
    LatestSlot<int> slot;
    // An empty slot has nothing to drop, so no delivery is arranged.
    EXPECT_FALSE(slot.Clear()) << "nothing to drop";
    auto value = std::make_shared<int>(1);
    EXPECT_TRUE(slot.Publish(value));
    EXPECT_FALSE(slot.Clear()) << "a delivery is arranged already";
    EXPECT_EQ(slot.Current(), nullptr);
    // The slot gave up its share: the test's pointer is the only owner left.
    EXPECT_EQ(value.use_count(), 1);

    slot.BeginDelivery();
    EXPECT_TRUE(slot.Publish(value));
    slot.BeginDelivery();
    // A value is present and no delivery is arranged in this batch, so this Clear arranges one and
    // leaves it pending.
    EXPECT_TRUE(slot.Clear());
    EXPECT_TRUE(slot.Pending());
}

TEST(LatestSlot, DropsItsShareOfTheReplacedValue) {
    LatestSlot<int> slot;
    auto first = std::make_shared<int>(1);
    slot.Publish(first);
    slot.Publish(std::make_shared<int>(2));
    // Replacing the value releases the slot's share of the old one.
    EXPECT_EQ(first.use_count(), 1);
}

TEST(LatestSlot, InspectSeesTheCurrentValueUnderTheLock) {
    LatestSlot<int> slot;
    // Inspect hands the callable a raw pointer, null when empty, and returns whatever the callable
    // returns.
    EXPECT_FALSE(slot.Inspect([](const int* value) { return value != nullptr; }));
    slot.Publish(std::make_shared<int>(7));
    EXPECT_EQ(slot.Inspect([](const int* value) { return *value; }), 7);
}

// Producers publish as fast as they can; a consumer thread plays the GUI
// thread's queue: every arranged delivery is one queued entry. The queue
// never holds more than one entry, and the last delivery sees the last value.
TEST(LatestSlot, FastProducersQueueAtMostOneDelivery) {
    LatestSlot<int> slot;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    // Deliveries arranged but not yet taken by the consumer; mostQueued records the highest count
    // reached.
    int queued = 0;
    int mostQueued = 0;
    bool producing = true;

    constexpr int kProducers = 3;
    constexpr int kValues = 20000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 1; i <= kValues; ++i) {
                // Values run from p * 20000 + 1 to (p + 1) * 20000, so (value - 1) / 20000 gives
                // the producer.
                if (slot.Publish(std::make_shared<int>(p * kValues + i))) {
                    std::lock_guard lock(queueMutex);
                    mostQueued = std::max(mostQueued, ++queued);
                    queueChanged.notify_one();
                }
            }
        });
    }

    std::atomic<int> deliveries = 0;
    std::vector<int> lastSeen(kProducers, 0);
    std::thread consumer([&] {
        std::unique_lock lock(queueMutex);
        while (true) {
            // The consumer wakes for a queued delivery, or for the end of production once the
            // queue is empty.
            queueChanged.wait(lock, [&] { return queued > 0 || !producing; });
            if (queued == 0) {
                return;
            }
            --queued;
            lock.unlock();
            // BeginDelivery runs outside the queue lock, so producers can publish while the
            // consumer reads.
            slot.BeginDelivery();
            const int value = *slot.Current();
            lastSeen[static_cast<std::size_t>((value - 1) / kValues)] = value;
            ++deliveries;
            lock.lock();
        }
    });

    for (auto& producer : producers) {
        producer.join();
    }
    {
        std::lock_guard lock(queueMutex);
        // Set under the lock, so the consumer's wait predicate cannot miss the change.
        producing = false;
        queueChanged.notify_one();
    }
    consumer.join();

    EXPECT_EQ(mostQueued, 1);
    EXPECT_GE(deliveries.load(), 1);
    EXPECT_FALSE(slot.Pending());
    // The final delivery started after the final publish of some producer.
    const int last = *slot.Current();
    // The value delivered last must be a producer's final value, i = 20000, so last % 20000 is 0.
    EXPECT_EQ(last % kValues, 0) << "the newest value of a producer is its last";
    EXPECT_EQ(lastSeen[static_cast<std::size_t>((last - 1) / kValues)], last);
}

}  // namespace
