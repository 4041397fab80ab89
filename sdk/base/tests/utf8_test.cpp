/*
 * Checks widen in both checking modes on well-formed, surrogate, overlong, out-of-range, truncated
 * and stray sequences, and narrow, fromUtf16, toUtf8 and escapeNonAscii on the values each of them
 * treats apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "zrbBase/utf8.h"

namespace {

using zrbBase::Utf8Check;

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::wstring strict;
    std::wstring asEncoded;
};

class Utf8Widen : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Widen, DecodesEachSequenceOrReplacesIt) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(zrbBase::widen(c.utf8, Utf8Check::Strict), c.strict);
    EXPECT_EQ(zrbBase::widen(c.utf8, Utf8Check::AsEncoded), c.asEncoded);
}

// Traced through decodeOne: ED A0 80 builds 0xD800, kept only as encoded; C0 AF builds 0x2F, below
// the two-byte least value 0x80; F4 90 80 80 builds 0x110000, replaced in both modes.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Widen,
    ::testing::Values(DecodeCase{"ascii", "SizeFilled", L"SizeFilled", L"SizeFilled"},
                      DecodeCase{"two_to_four_bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                 L"\u00E9\u20AC\U0001F600", L"\u00E9\u20AC\U0001F600"},
                      DecodeCase{"lone_surrogate", "\xED\xA0\x80", L"\uFFFD",
                                 std::wstring(1, static_cast<wchar_t>(0xD800))},
                      DecodeCase{"overlong_slash", "\xC0\xAF", L"\uFFFD", L"/"},
                      DecodeCase{"beyond_u10ffff", "\xF4\x90\x80\x80", L"\uFFFD", L"\uFFFD"},
                      DecodeCase{"cut_short", "a\xE2\x82", L"a\uFFFD", L"a\uFFFD"},
                      DecodeCase{"stray_continuation", "\x80z", L"\uFFFDz", L"\uFFFDz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Narrow, StrictReplacesWhatAsEncodedKeeps) {
    const std::wstring surrogate(1, static_cast<wchar_t>(0xDC00));
    EXPECT_EQ(zrbBase::narrow(surrogate, Utf8Check::Strict), "\xEF\xBF\xBD");
    // As encoded, 0xDC00 takes the three-byte form ED B0 80.
    EXPECT_EQ(zrbBase::narrow(surrogate, Utf8Check::AsEncoded), "\xED\xB0\x80");
    const std::wstring beyond(1, static_cast<wchar_t>(0x110000));
    EXPECT_EQ(zrbBase::narrow(beyond, Utf8Check::AsEncoded), "\xEF\xBF\xBD");
    EXPECT_EQ(zrbBase::narrow(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Utf16, PairsJoinAndLoneSurrogatesAreReplaced) {
    // D83D DE00 join to 0x1F600; the D800 before b, the lone DC00 and the D800 at the end each
    // become U+FFFD.
    const std::u16string text = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00, 0xD800};
    EXPECT_EQ(zrbBase::fromUtf16(text), L"a\U0001F600\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(zrbBase::fromUtf16(u"b\u00e4r"), L"b\u00e4r");
    EXPECT_EQ(zrbBase::fromUtf16(u""), L"");
}

TEST(Utf8ToUtf8, RefusesTextsWithoutAUtf8Form) {
    EXPECT_EQ(zrbBase::toUtf8(L"x\u00E9"), "x\xC3\xA9");
    EXPECT_FALSE(zrbBase::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))));
    EXPECT_FALSE(zrbBase::toUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))));
    // Each wide unit is escaped on its own, with at least four hex digits.
    EXPECT_EQ(zrbBase::escapeNonAscii(L"a\u00E9" + std::wstring(1, static_cast<wchar_t>(0xD800))),
              "a\\u{00E9}\\u{D800}");
}

}  // namespace
