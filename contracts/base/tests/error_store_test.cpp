/*
 * Tests the calling thread's error record through the read call's size protocol. A null buffer
 * asks only for the code and the size needed, a buffer of that size gets the whole text, and a
 * short buffer gets a cut text. The tests share the thread's one record, so each test records
 * before it reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZRBase.h"

namespace {

TEST(ErrorStoreTest, TheTwoCallPatternReadsCodeAndText) {
    EXPECT_EQ(ZRBRecordError(static_cast<int32_t>(0x80000030), "index out of range"), 0);
    int32_t code = 0;
    size_t size = 0;
    // With a null buffer only the code and the needed size come back: 19 for the 18-character
    // text.
    ASSERT_EQ(ZRBReadError(&code, nullptr, &size), ZRB_OK);
    EXPECT_EQ(code, static_cast<int32_t>(0x80000030));
    EXPECT_EQ(size, std::string("index out of range").size() + 1);
    std::string text(size, 'x');
    ASSERT_EQ(ZRBReadError(&code, text.data(), &size), ZRB_OK);
    // The string was sized to 19, so its last character is the copied terminating zero.
    EXPECT_EQ(text, std::string("index out of range") + '\0');
}

TEST(ErrorStoreTest, AShortBufferGetsACutTerminatedTextAndTheSizeNeeded) {
    ZRBRecordError(1, "abcdef");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    size_t size = sizeof buffer;
    int32_t code = 0;
    EXPECT_EQ(ZRBReadError(&code, buffer, &size), ZRB_E_INVALIDARG);
    EXPECT_STREQ(buffer, "abc");
    // Seven is six letters plus the terminator, while the 4-byte buffer holds three letters and a
    // zero.
    EXPECT_EQ(size, 7u);
    size = 0;
    EXPECT_EQ(ZRBReadError(&code, buffer, &size), ZRB_E_INVALIDARG);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(ZRBReadError(&code, buffer, nullptr), ZRB_E_INVALIDARG);
}

TEST(ErrorStoreTest, ClearingAndNullTextsLeaveAnEmptyRecord) {
    ZRBRecordError(5, nullptr);
    int32_t code = 0;
    size_t size = 0;
    ZRBReadError(&code, nullptr, &size);
    EXPECT_EQ(code, 5);
    // A null text is stored as empty, so the size is 1, the terminator alone.
    EXPECT_EQ(size, 1u);
    ZRBClearError();
    ZRBReadError(&code, nullptr, &size);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(size, 1u);
}

}  // namespace
