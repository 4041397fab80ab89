/*
 * Tests how Zrb::CheckKit turns a kit status into a C++ exception. A recorded error supplies the
 * text, and the code's offset from 0x80000002 picks a standard exception type. Codes outside the
 * table give a ZrbException that carries the code. Text is converted from wide to UTF-8, or
 * escaped when conversion fails. outcomeOf reduces whatever a call throws to a type name, text and
 * code, so the table-driven tests can compare them. The last suite checks the formatting and
 * storing of a failed call's report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "ZRCore.h"
#include "support/kit_objects.h"
#include "zrb/kit_error.h"
#include "zrb/zrb_exception.h"

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The addition is unsigned and wraps: offset 0x7FFFFFFD gives 0xFFFFFFFF, which reads as -1.
int32_t codeAt(uint32_t offset) {
    return static_cast<int32_t>(0x80000002u + offset);
}

// The exception type a call ends in, by name, with its text.
struct Outcome {
    std::string type;
    std::string text;
    int32_t code = 0;  // ZrbException only
};

template <class Call>
Outcome outcomeOf(Call&& call) {
    // The specific standard types come before std::exception, which would otherwise catch them
    // all; only the ZrbException branch fills code, so the others leave it 0.
    try {
        call();
    } catch (const Zrb::ZrbException& e) {
        return {"ZrbException", e.what(), e.Code()};
    } catch (const std::invalid_argument& e) {
        return {"invalid_argument", e.what()};
    } catch (const std::out_of_range& e) {
        return {"out_of_range", e.what()};
    } catch (const std::domain_error& e) {
        return {"domain_error", e.what()};
    } catch (const std::overflow_error& e) {
        return {"overflow_error", e.what()};
    } catch (const std::bad_alloc& e) {
        return {"bad_alloc", e.what()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    // Reached only when the call returns without throwing.
    return {"none", ""};
}

// Stores the code and text as the kit's last error, so CheckKit reads them back as it would after
// a real failed call.
Outcome outcomeOfRecorded(int32_t code, const char* text) {
    ZRBRecordError(code, text);
    return outcomeOf([&] { Zrb::CheckKit(code); });
}

struct KindCase {
    const char* type;
    std::vector<uint32_t> offsets;
};

// The offsets from 0x80000002 that select a standard exception type.
const std::vector<KindCase> kKinds = {
    {"invalid_argument", {0, 32, 33, 34, 35, 36, 38, 39}},
    {"bad_alloc", {3}},
    {"out_of_range", {4, 6, 7, 8, 11, 46}},
    {"domain_error", {5, 16, 17, 20, 22, 23, 24, 25, 26, 28, 37, 40, 45, 47}},
    {"overflow_error", {41}},
};

class StatusOffsets : public ::testing::TestWithParam<KindCase> {};

TEST_P(StatusOffsets, SelectTheExceptionTypeAndCarryTheKitText) {
    for (const uint32_t offset : GetParam().offsets) {
        // The text ends in a two-byte UTF-8 character, so the conversion of the stored text is
        // exercised as well.
        const Outcome outcome = outcomeOfRecorded(codeAt(offset), "kit text \xC3\xA4");
        EXPECT_EQ(outcome.type, GetParam().type) << "offset " << offset;
        const std::string expected =
            outcome.type == "bad_alloc" ? "bad allocation" : "kit text \xC3\xA4";
        EXPECT_EQ(outcome.text, expected) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StatusOffsets, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(UnmappedStatusOffsets, GiveAZrbExceptionWithTheirCode) {
    // Every offset from 0 to 63 that kKinds leaves out, plus three that wrap past that range, must
    // give a ZrbException with the same code and text.
    std::set<uint32_t> mapped;
    for (const KindCase& kind : kKinds) {
        mapped.insert(kind.offsets.begin(), kind.offsets.end());
    }
    // Codes 0x80000001, -1 and 2.
    std::vector<uint32_t> others = {0xFFFFFFFFu, 0x7FFFFFFDu, 0x80000000u};
    for (uint32_t offset = 0; offset < 64; ++offset) {
        if (mapped.count(offset) == 0) {
            others.push_back(offset);
        }
    }
    for (const uint32_t offset : others) {
        const int32_t code = codeAt(offset);
        const Outcome outcome = outcomeOfRecorded(code, "kit text");
        EXPECT_EQ(outcome.type, "ZrbException") << "offset " << offset;
        EXPECT_EQ(outcome.code, code) << "offset " << offset;
        EXPECT_EQ(outcome.text, "kit text") << "offset " << offset;
    }
}

TEST(KitError, WithoutARecordedErrorCarriesTheCallersCode) {
    ZRCoreClearLastError();
    // With no error recorded, the text falls back to "no specific message" and the code is the one
    // passed in.
    const Outcome outcome = outcomeOf([] { Zrb::CheckKit(static_cast<int32_t>(0x80000005)); });
    EXPECT_EQ(outcome.type, "ZrbException");
    EXPECT_EQ(outcome.text, "no specific message");
    EXPECT_EQ(static_cast<uint32_t>(outcome.code), 0x80000005u);
}

TEST(KitError, ZeroStatusRaisesNothing) {
    ZRBRecordError(codeAt(0), "stale");
    // A stale recorded error is ignored when the status is 0.
    EXPECT_NO_THROW(Zrb::CheckKit(0));
}

TEST(KitError, AFixedMessageReplacesTheTextButNotTheType) {
    ZRBRecordError(codeAt(46), "kit text");
    // The fixed message replaces the kit text, but offset 46 still selects out_of_range.
    EXPECT_THAT([] { Zrb::CheckKit(codeAt(46), "failed to get node count"); },
                ThrowsMessage<std::out_of_range>(StrEq("failed to get node count")));
    ZRCoreClearLastError();
    // -7 is in no table entry, so it gives a ZrbException that keeps -7.
    const Outcome outcome = outcomeOf([] { Zrb::CheckKit(-7, "failed to get node"); });
    EXPECT_EQ(outcome.type, "ZrbException");
    EXPECT_EQ(outcome.text, "failed to get node");
    EXPECT_EQ(outcome.code, -7);
}

TEST(KitErrorText, IsConvertedToUtf8) {
    // U+00E4, U+2713 and U+1D11E: two, three and four bytes in UTF-8.
    const char* text = "Ger\xC3\xA4t \xE2\x9C\x93 \xF0\x9D\x84\x9E";
    EXPECT_EQ(outcomeOfRecorded(codeAt(1), text).text, text);
    // KitErrorMessage converts a wide string directly, and its bytes must match the recorded round
    // trip above.
    EXPECT_EQ(Zrb::KitErrorMessage(L"Ger\u00e4t \u2713 \U0001D11E"), text);
}

TEST(KitErrorText, ThatCannotBeConvertedIsShownEscaped) {
    const std::string prefix = "error in utf8-conversion of the following error message: ";
    // The core library widens the stored text without checking it, so an
    // encoded surrogate arrives as a lone surrogate.
    EXPECT_EQ(outcomeOfRecorded(codeAt(46), "bad \xED\xA0\x80 \xC3\xA4").text,
              prefix + "bad \\u{D800} \\u{00E4} (unencoded)");
    // 0x110000 is one past the last Unicode code point, so it cannot be encoded.
    EXPECT_EQ(Zrb::KitErrorMessage(std::wstring(L"x") + static_cast<wchar_t>(0x110000)),
              prefix + "x\\u{110000} (unencoded)");
    // A lone low surrogate fails in the same way.
    EXPECT_EQ(Zrb::KitErrorMessage(std::wstring(1, static_cast<wchar_t>(0xDFFF))),
              prefix + "\\u{DFFF} (unencoded)");
}

// The qualified name given to the report functions, plus the fragment expected after the fixed
// prefix.
struct ReportCase {
    const char* name;
    const char* qualified;
    int32_t code;
    const char* fragment;
};

class FailedCallReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailedCallReport, NamesTheBareCallAndTheCodeWithoutItsTopBit) {
    const ReportCase& c = GetParam();
    const std::string expected =
        std::string("C-API call failed; try getting a log by using signetactl or Signeta: ") +
        c.fragment;
    // FailedCallReport only formats the report; ReportFailedCall also stores it, with the code, as
    // the kit's last error.
    EXPECT_EQ(Zrb::FailedCallReport(c.qualified, c.code), expected);
    Zrb::ReportFailedCall(c.qualified, c.code);
    const Zrb::Test::StoredError stored = Zrb::Test::LastStoredError();
    EXPECT_EQ(stored.code, c.code);
    EXPECT_EQ(stored.text, expected);
}

// The name is cut after its first "_pp" and a name without one is kept whole. The code is shown
// with its top bit cleared: 0x80000030 gives 48, 0x8000001D gives 29, and 5 stays 5.
INSTANTIATE_TEST_SUITE_P(
    Calls, FailedCallReport,
    ::testing::Values(
        ReportCase{"false_answer", "Zrb::CExports::_ppIsImage", static_cast<int32_t>(0x80000001),
                   R"({"Name": "IsImage", "ZRC_ERROR_CODE": 1})"},
        ReportCase{"status", "Zrb::CExports::_ppNMH2GetNodeMap", static_cast<int32_t>(0x80000030),
                   R"({"Name": "NMH2GetNodeMap", "ZRC_ERROR_CODE": 48})"},
        ReportCase{"no_marker", "GetImageVPA", static_cast<int32_t>(0x8000001D),
                   R"({"Name": "GetImageVPA", "ZRC_ERROR_CODE": 29})"},
        ReportCase{"first_marker", "A::_ppB_ppC", 5, R"({"Name": "B_ppC", "ZRC_ERROR_CODE": 5})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
