/*
 * Checks the last-error channel: text reported through ZRCImgReportError comes back from
 * ZRCoreGetLastError as wide text with its code, gets cut to fit a short buffer, and stays unseen
 * by other threads. It also checks that neither a created image nor null counts as a composite.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ZRCImg.h"
#include "ZRCore.h"
#include "zrbBase/handle.h"
#include "zrbBase/two_call.h"

namespace {

// Reads the last error through the two-call pattern; the lambda reports success every time, so the
// status never ends the reading, and the code from the final call is left in *code.
std::wstring lastError(int32_t* code) {
    return zrbBase::readTwoCall<wchar_t>([&](wchar_t* buffer, size_t* length) {
               *code = ZRCoreGetLastError(buffer, length);
               return true;
           })
        .value();
}

TEST(CoreTest, LastErrorComesBackAsWideTextWithItsCode) {
    ZRCoreClearLastError();
    int32_t code = -1;
    // Right after clearing, the text is empty and the code is 0.
    EXPECT_EQ(lastError(&code), L"");
    EXPECT_EQ(code, 0);

    // UTF-8 bytes in the narrow report come back below as the matching wide characters.
    ZRCImgReportError(static_cast<int32_t>(0x80000030),
                      "Gr\xC3\xB6\xC3\x9F"
                      "e out of range");
    EXPECT_EQ(lastError(&code), L"Gr\u00F6\u00DFe out of range");
    EXPECT_EQ(code, static_cast<int32_t>(0x80000030));

    // A short buffer gets the text cut and terminated.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    size_t length = 4;
    EXPECT_EQ(ZRCoreGetLastError(small, &length), static_cast<int32_t>(0x80000030));
    // Four slots hold three characters and the terminator.
    EXPECT_EQ(std::wstring(small), L"Gr\u00F6");
}

TEST(CoreTest, ErrorsOfOneThreadAreNotSeenByAnother) {
    ZRCImgReportError(static_cast<int32_t>(0x80000001), "main thread");
    int32_t otherCode = -1;
    std::thread([&] {
        size_t length = 0;
        otherCode = ZRCoreGetLastError(nullptr, &length);
    }).join();
    // The other thread starts with no error of its own, so it reads code 0 despite the main
    // thread's report.
    EXPECT_EQ(otherCode, 0);
}

TEST(CoreTest, OnlyDeliveredBuffersAreComposites) {
    zrbBase::Handle image;
    ASSERT_EQ(ZRCImgCreate(2, 2, 1, ZRCIMG_DT_UINT8, 0, image.out()), 0);
    EXPECT_EQ(ZRCoreIsComposite(image.get()), 0);
    EXPECT_EQ(ZRCoreIsComposite(nullptr), 0);
}

}  // namespace
