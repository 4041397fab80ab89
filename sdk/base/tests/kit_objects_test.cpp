// The plumbing every module uses around kit objects: holding a handle,
// publishing an object and finding it again, reading back the error store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZRBase.h"
#include "zrbBase/handle.h"
#include "zrbBase/published_object.h"
#include "zrbBase/recorded_error.h"
#include "zrbBase/two_call.h"

namespace {

// A disposable type that answers no interfaces and counts its destructions through the pointer it
// is given, so a test can see exactly when a handle disposes it.
struct Counter : ZRB::IDisposableType {
    explicit Counter(int* destroyed) : destroyed_(destroyed) {}
    ~Counter() override { ++*destroyed_; }
    int32_t GetInterfaces(ZRB::InterfaceEntry*, std::size_t* count) override {
        *count = 0;
        return ZRB_OK;
    }
    int* destroyed_;
};

// Two distinct registered identifiers; the second lets a lookup ask for a type the published
// object does not answer.
const ZRBTypeId counterType = ZRBRegisterType("sdk_base_test.Counter");
const ZRBTypeId otherType = ZRBRegisterType("sdk_base_test.Other");

// After the move first is empty, and once second is reset only moved holds a reference, so the
// object lives until the scope ends and the live count returns to its earlier value.
TEST(KitHandle, OwnsOneReferenceAndGivesItBackOnce) {
    const size_t before = ZRBLiveHandleCount();
    int destroyed = 0;
    {
        zrbBase::Handle first = zrbBase::publish<Counter>(counterType, &destroyed).handle;
        zrbBase::Handle second = zrbBase::Handle::share(first.get());
        ASSERT_TRUE(second);
        zrbBase::Handle moved = std::move(first);
        EXPECT_FALSE(first);
        second.reset();
        EXPECT_EQ(destroyed, 0) << "one reference is still held";
        EXPECT_EQ(ZRBLiveHandleCount(), before + 1);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

TEST(KitHandle, SharingNullOrReleasedHandlesGivesNothing) {
    EXPECT_FALSE(zrbBase::Handle::share(nullptr));
    int destroyed = 0;
    // The Published temporary dies at the end of this statement and releases the only reference,
    // so the object is already destroyed and the raw handle no longer shares.
    ZRBHandle gone = zrbBase::publish<Counter>(counterType, &destroyed).handle.get();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(zrbBase::Handle::share(gone));
}

TEST(KitHandle, OutParameterReleasesWhatWasHeld) {
    int destroyed = 0;
    zrbBase::Handle held = zrbBase::publish<Counter>(counterType, &destroyed).handle;
    // out() gives up the held reference first, disposing the object here, and hands back an empty
    // slot for a call to fill.
    ZRBHandle* out = held.out();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(*out, nullptr);
}

TEST(PublishedObject, IsFoundByItsTypeWhileAReferenceIsHeld) {
    int destroyed = 0;
    auto published = zrbBase::publish<Counter>(counterType, &destroyed);
    zrbBase::LookupResult result{};
    auto found = zrbBase::lookUp<Counter>(published.handle.get(), counterType, &result);
    EXPECT_EQ(result, zrbBase::LookupResult::Found);
    EXPECT_EQ(found.get(), published.object);
    published.handle.reset();
    EXPECT_EQ(destroyed, 0) << "the lookup's own reference keeps the object";
    // Assigning an empty ObjectRef drops the last reference.
    found = {};
    EXPECT_EQ(destroyed, 1);
}

TEST(PublishedObject, LookupFailuresSayWhy) {
    int destroyed = 0;
    auto published = zrbBase::publish<Counter>(counterType, &destroyed);
    zrbBase::LookupResult result{};
    EXPECT_FALSE(zrbBase::lookUp<Counter>(nullptr, counterType, &result));
    EXPECT_EQ(result, zrbBase::LookupResult::NullHandle);
    EXPECT_FALSE(zrbBase::lookUp<Counter>(published.handle.get(), otherType, &result));
    EXPECT_EQ(result, zrbBase::LookupResult::NoInterface);
    const size_t live = ZRBLiveHandleCount();
    // The reference is released by hand, as a caller outside the library would, so the raw value
    // stays at hand for the lookup; the live count falls by one.
    ZRBHandle gone = published.handle.release();
    ZRBReleaseReference(gone);
    EXPECT_FALSE(zrbBase::lookUp<Counter>(gone, counterType, &result));
    EXPECT_EQ(result, zrbBase::LookupResult::UnknownHandle);
    EXPECT_EQ(ZRBLiveHandleCount(), live - 1);
}

TEST(PublishedObject, AnOwnedHeapObjectIsDisposedWithItsHandle) {
    struct HeapCounter final : Counter {
        using Counter::Counter;
    };
    int destroyed = 0;
    // The returned Published is discarded, so its handle's release deletes the heap object within
    // this statement.
    zrbBase::publishOwned(std::make_unique<HeapCounter>(&destroyed));
    EXPECT_EQ(destroyed, 1);
}

TEST(RecordedError, ReadsCodeAndTextAndNothingWhenEmpty) {
    ZRBRecordError(static_cast<int32_t>(0x80000030), "index out of range");
    zrbBase::RecordedError error = zrbBase::readRecordedError();
    EXPECT_EQ(static_cast<uint32_t>(error.code), 0x80000030u);
    EXPECT_EQ(error.text, "index out of range");
    ZRBClearError();
    error = zrbBase::readRecordedError();
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.text, "");
}

TEST(TwoCall, FillsTheAnnouncedSizeAndStopsAtANul) {
    const std::wstring stored = L"wide\u00e9";
    // The size call announces stored.size() + 3 = 8 units while only 5 and a NUL are written;
    // readTwoCall cuts at the NUL at index 5 and gives back the 5 stored units.
    auto call = [&](wchar_t* buffer, size_t* size) {
        if (buffer == nullptr) {
            *size = stored.size() + 3;  // more than needed
            return true;
        }
        std::copy(stored.begin(), stored.end(), buffer);
        buffer[stored.size()] = L'\0';
        return true;
    };
    EXPECT_EQ(zrbBase::readTwoCall<wchar_t>(call), stored);
    // A failing first call gives no value at all, not an empty text.
    EXPECT_FALSE(zrbBase::readTwoCall<char>([](char*, size_t*) { return false; }));
}

}  // namespace
