/*
 * Single-threaded checks of the handle table's C calls: reference counts, disposal on the last
 * release, refusal of stale and made-up handles, interface lookup, attachment rules and type
 * registration. CountedObject counts its disposals into a local atomic, so a test can see whether,
 * and how often, the table disposed it. Every test shares the one process-wide table, so live
 * counts are compared with a value taken at the start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "counted_object.h"

using namespace Contracts::Kit::Test;

namespace {

TEST(HandleTest, TheLastReleaseDisposesExactlyOnce) {
    std::atomic<int> disposals{0};
    // Handles from other tests may still be live, so only the change from this value is checked.
    const size_t before = ZRBLiveHandleCount();
    ZRBHandle handle = makeCounted(&disposals);
    ASSERT_NE(handle, nullptr);
    // makeCounted leaves one reference, so each add returns the new count: 2, then 3.
    EXPECT_EQ(ZRBAddReference(handle), 2);
    EXPECT_EQ(ZRBAddReference(handle), 3);
    EXPECT_EQ(ZRBReleaseReference(handle), 2);
    EXPECT_EQ(ZRBReleaseReference(handle), 1);
    EXPECT_EQ(disposals, 0);
    // The release that reaches zero returns 0, moves the slot to its next generation and disposes
    // the object.
    EXPECT_EQ(ZRBReleaseReference(handle), 0);
    EXPECT_EQ(disposals, 1);
    EXPECT_EQ(ZRBLiveHandleCount(), before);

    // The released handle is gone for good: nothing is disposed twice.
    EXPECT_EQ(ZRBReleaseReference(handle), ZRB_E_HANDLE);
    // The slot now has no references and a newer generation, so every call fails the liveness
    // check before touching the object.
    EXPECT_EQ(ZRBAddReference(handle), ZRB_E_HANDLE);
    void* object = nullptr;
    EXPECT_EQ(ZRBQueryInterface(handle, firstType(), &object), ZRB_E_HANDLE);
    EXPECT_EQ(disposals, 1);
}

TEST(HandleTest, HandlesAreNeverReused) {
    std::atomic<int> disposals{0};
    ZRBHandle first = makeCounted(&disposals);
    ZRBReleaseReference(first);
    ZRBHandle second = makeCounted(&disposals);
    // The second allocation may take the freed slot, but it gets the slot's next generation, so
    // the handle value differs.
    EXPECT_NE(first, second);
    EXPECT_EQ(ZRBReleaseReference(first), ZRB_E_HANDLE);
    EXPECT_EQ(ZRBReleaseReference(second), 0);
}

TEST(HandleTest, InterfacesAreFoundThroughTheObjectsList) {
    std::atomic<int> disposals{0};
    ZRBHandle handle = makeCounted(&disposals);
    void* object = nullptr;
    ASSERT_EQ(ZRBQueryInterface(handle, secondType(), &object), ZRB_OK);
    // secondType maps to the object's second member, which holds 42.
    EXPECT_EQ(*static_cast<int*>(object), 42);
    ASSERT_EQ(ZRBQueryInterface(handle, firstType(), &object), ZRB_OK);
    // firstType maps to the object itself.
    EXPECT_NE(dynamic_cast<CountedObject*>(static_cast<ZRB::IDisposableType*>(object)), nullptr);

    object = nullptr;
    EXPECT_EQ(ZRBQueryInterface(handle, ZRBRegisterType("basetest.Other"), &object),
              ZRB_E_NOINTERFACE);
    // A failed query leaves the output pointer as it was.
    EXPECT_EQ(object, nullptr);
    // A zero type and a null output are both rejected before the handle is looked up.
    EXPECT_EQ(ZRBQueryInterface(handle, 0, &object), ZRB_E_INVALIDARG);
    EXPECT_EQ(ZRBQueryInterface(handle, firstType(), nullptr), ZRB_E_INVALIDARG);
    EXPECT_EQ(ZRBQueryInterface(nullptr, firstType(), &object), ZRB_E_HANDLE);
    // This value's high 32 bits are zero, and a zero generation makes the lookup refuse it.
    EXPECT_EQ(
        ZRBQueryInterface(reinterpret_cast<ZRBHandle>(uintptr_t{12345678}), firstType(), &object),
        ZRB_E_HANDLE);
    ZRBReleaseReference(handle);
}

TEST(HandleTest, AttachingChecksHandleAndObject) {
    void* block = nullptr;
    ZRBHandle handle = ZRBAllocateObject(64, &block);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(block, nullptr);
    // Blocks are allocated with 64-byte alignment, which meets max_align_t.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[63], 0);  // zeroed

    void* object = nullptr;
    // With nothing attached the slot's interface count is 0, so the lookup finds nothing.
    EXPECT_EQ(ZRBQueryInterface(handle, firstType(), &object), ZRB_E_NOINTERFACE);
    EXPECT_EQ(ZRBAttachObject(handle, nullptr), ZRB_E_INVALIDARG);

    std::atomic<int> disposals{0};
    auto* counted = new (block) CountedObject(&disposals);
    ASSERT_EQ(ZRBAttachObject(handle, static_cast<ZRB::IDisposableType*>(counted)), ZRB_OK);
    // Attaching only succeeds while the slot has no object, so a second attach loses the
    // compare-exchange.
    EXPECT_EQ(ZRBAttachObject(handle, static_cast<ZRB::IDisposableType*>(counted)),
              ZRB_E_INVALIDARG);
    EXPECT_EQ(ZRBAttachObject(nullptr, static_cast<ZRB::IDisposableType*>(counted)), ZRB_E_HANDLE);
    ZRBReleaseReference(handle);
    // The single release disposes the object, whose Dispose runs its destructor in place inside
    // the block.
    EXPECT_EQ(disposals, 1);

    // A null block pointer is refused before anything is allocated.
    EXPECT_EQ(ZRBAllocateObject(8, nullptr), nullptr);
}

TEST(HandleTest, TypeNamesMapToStableIdentifiers) {
    const ZRBTypeId first = ZRBRegisterType("basetest.Stable");
    EXPECT_NE(first, 0u);
    // A known name gets back its existing id, while a new name gets the map's size plus one.
    EXPECT_EQ(ZRBRegisterType("basetest.Stable"), first);
    EXPECT_NE(ZRBRegisterType("basetest.Unstable"), first);
    EXPECT_EQ(ZRBRegisterType(""), 0u);
    EXPECT_EQ(ZRBRegisterType(nullptr), 0u);
}

}  // namespace
