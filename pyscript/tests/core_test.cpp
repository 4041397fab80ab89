/*
 * Unit tests of the parts that need no running interpreter: parsing the query output, reading a
 * command's output, expanding PYENV_ROOT and resolving the pyenv version folder, choosing the
 * extension file by minor version, and passing extension failure codes and texts on. Parameterized
 * suites compare the exception message captured by messageOf with each case's expected text, where
 * an empty text means the call must succeed. Cases that change environment variables run in a
 * fixture whose ScopedEnv members restore them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ZRBase.h"
#include "extension_result.h"
#include "extension_table.h"
#include "platform/command_output.h"
#include "platform/library_search.h"
#include "pyenv.h"
#include "python_environment.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"
#include "zrbBase/export_guard.h"
#include "zrbBase/recorded_error.h"

namespace fs = std::filesystem;
using namespace Zrb::PyScript;
using TestSupport::ScratchFolder;
using TestSupport::writeFile;

namespace {

// The message of what `body` raises, empty when it raises nothing.
template <class Body>
std::string messageOf(Body&& body) {
    // Only std::exception is caught; anything else escapes and fails the test instead.
    try {
        body();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// ---- discovery output ----------------------------------------------------

struct OutputCase {
    const char* name;
    const char* output;
    const char* error;  // empty: accepted
    // Checked only for accepted cases; rejected cases leave it zeroed.
    PythonVersion version;
};

class PyScriptParsePythonEnvironment : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PyScriptParsePythonEnvironment, AcceptsPython38AndLater3OnlyAndRejectsMalformedOutput) {
    const OutputCase& c = GetParam();
    PythonEnvironment environment;
    // Because messageOf yields an empty string when nothing is raised, this single comparison also
    // checks that accepted outputs do not throw.
    EXPECT_EQ(messageOf([&] { environment = parsePythonEnvironment(c.output); }), c.error);
    if (std::string(c.error).empty()) {
        // Every accepted case shares these three lines, so only the version differs from case to
        // case.
        EXPECT_EQ(environment.prefix, "/venv");
        EXPECT_EQ(environment.basePrefix, "/opt/py base");
        EXPECT_EQ(environment.executable, "/venv/bin/python");
        EXPECT_EQ(environment.version.major, c.version.major);
        EXPECT_EQ(environment.version.minor, c.version.minor);
        EXPECT_EQ(environment.version.micro, c.version.micro);
    }
}

constexpr const char* unsupported = "unsupported python version";
constexpr const char* unparsable = "error parsing python environment";

// py313 has no final newline, which shows that the micro number needs no line end. In garbage, the
// first three lines parse as paths and "y z" then fails as a number. noMicro fails on the missing
// third number. py4 parses but fails the major check.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PyScriptParsePythonEnvironment,
    ::testing::Values(
        OutputCase{"py311", "/venv\n/opt/py base\n/venv/bin/python\n3 11 7\n", "", {3, 11, 7}},
        OutputCase{"py38", "/venv\n/opt/py base\n/venv/bin/python\n3 8 0\n", "", {3, 8, 0}},
        OutputCase{"py313", "/venv\n/opt/py base\n/venv/bin/python\n3 13 0", "", {3, 13, 0}},
        OutputCase{
            "crlf", "/venv\r\n/opt/py base\r\n/venv/bin/python\r\n3 12 1\r\n", "", {3, 12, 1}},
        OutputCase{"py37", "/venv\n/opt/py base\n/venv/bin/python\n3 7 16\n", unsupported, {}},
        OutputCase{"py27", "/venv\n/opt/py base\n/venv/bin/python\n2 7 18\n", unsupported, {}},
        OutputCase{"py4", "/venv\n/opt/py base\n/venv/bin/python\n4 0 0\n", unsupported, {}},
        OutputCase{"empty", "", unparsable, {}},
        OutputCase{"garbage", "Traceback (most recent call last):\nboom\nx\ny z\n", unparsable, {}},
        OutputCase{"noMicro", "/venv\n/opt/py base\n/venv/bin/python\n3 11\n", unparsable, {}},
        OutputCase{"twoLines", "/venv\n/opt/py base\n", unparsable, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PyScriptCommandOutput, JoinsOutputLongerThanOnePieceAndReportsEveryByte) {
    // 300 characters is longer than one read piece, so the pieces must be joined. With no newline
    // after "tail", the expected text shows that nothing is appended or trimmed.
    const std::string line(300, 'x');
    const std::optional<std::string> output =
        readCommandOutput("printf '%s\\n%s' '" + line + "' tail");
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, line + "\ntail");
}

TEST(PyScriptCommandOutput, MissingCommandGivesEmptyOutput) {
    // A command the shell cannot find still yields a value, the empty string. Its error message
    // goes to /dev/null, so only standard output is compared.
    const std::optional<std::string> output =
        readCommandOutput("zrpys-no-such-command-here 2>/dev/null");
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, "");
}

// ---- pyenv step -----------------------------------------------------------

// Each case starts with the variables it sets unset, and leaves them as
// they were.
class PyScriptEnvironmentVariables : public ::testing::Test {
private:
    // Every variable that the cases below set with setenv is listed here, so none of them leaks
    // into later tests.
    TestSupport::ScopedEnv root_{"PYENV_ROOT", std::nullopt};
    TestSupport::ScopedEnv a_{"ZRPYS_A", std::nullopt};
    TestSupport::ScopedEnv b_{"ZRPYS_B", std::nullopt};
    TestSupport::ScopedEnv c_{"ZRPYS_C", std::nullopt};
};

TEST_F(PyScriptEnvironmentVariables, PyenvRootIsExpandedUntilItSettles) {
    // With every listed variable unset by the fixture, there is no root.
    EXPECT_FALSE(pyenvRoot().has_value());
    setenv("ZRPYS_A", "/data", 1);
    setenv("ZRPYS_B", "py$ZRPYS_C", 1);
    setenv("ZRPYS_C", "env", 1);
    setenv("PYENV_ROOT", "${ZRPYS_A}/$ZRPYS_B/$ZRPYS_UNSET_NAME/$", 1);
    // ZRPYS_B brings in a further reference, $ZRPYS_C, so another pass is needed before the text
    // settles at /data/pyenv. The unset name and the lone trailing $ stay as literal text.
    EXPECT_EQ(pyenvRoot(), "/data/pyenv/$ZRPYS_UNSET_NAME/$");
}

TEST_F(PyScriptEnvironmentVariables, UnresolvablePyenvRootCountsAsUnset) {
    // A circle never settles, so pyenvRoot must give up and report nothing rather than loop
    // forever.
    setenv("ZRPYS_A", "$ZRPYS_B", 1);  // refer to each other: never settles
    setenv("ZRPYS_B", "$ZRPYS_A", 1);
    setenv("PYENV_ROOT", "$ZRPYS_A", 1);
    EXPECT_FALSE(pyenvRoot().has_value());

    setenv("ZRPYS_C", "x$ZRPYS_C$ZRPYS_C", 1);  // grows past the expansion limit
    setenv("PYENV_ROOT", "$ZRPYS_C", 1);
    EXPECT_FALSE(pyenvRoot().has_value());

    // The reference resolves to an empty text, which pyenvRoot rejects once the text settles. A
    // PYENV_ROOT that is empty from the start is rejected before any expansion.
    setenv("ZRPYS_C", "", 1);  // empty: would name the working folder
    setenv("PYENV_ROOT", "$ZRPYS_C", 1);
    EXPECT_FALSE(pyenvRoot().has_value());
    setenv("PYENV_ROOT", "", 1);
    EXPECT_FALSE(pyenvRoot().has_value());
}

TEST_F(PyScriptEnvironmentVariables, UnsetPyenvRootLeavesTheSearchFolderAlone) {
    // The first half has no PYENV_ROOT, so activatePyenv must return without replacing the folder
    // set here.
    const ScratchFolder temp("zrpys");
    ASSERT_TRUE(setLibrarySearchDirectory(temp.path()));
    EXPECT_NO_THROW(activatePyenv());
    EXPECT_EQ(librarySearchDirectory(), temp.path());

    writeFile(temp.path() / "version", "3.12.1\n");
    fs::create_directories(temp.path() / "versions" / "3.12.1");
    // Points PYENV_ROOT at a layout with root/version and root/versions/3.12.1, so the folder
    // becomes the one named by the version file's first line.
    setenv("PYENV_ROOT", temp.path().c_str(), 1);
    activatePyenv();
    EXPECT_EQ(librarySearchDirectory(), temp.path() / "versions" / "3.12.1");
}

struct VersionFileCase {
    const char* name;
    std::optional<std::string> content;  // none: no version file
    const char* error;                   // empty: resolves to versions/3.11.7
};

class PyScriptActivePyenvVersion : public ::testing::TestWithParam<VersionFileCase> {};

TEST_P(PyScriptActivePyenvVersion, ResolvesTheFirstLineOfTheVersionFile) {
    const VersionFileCase& c = GetParam();
    const ScratchFolder root("zrpys");
    // The real version folder and a plain file under versions/ let the namesAFile case reach the
    // directory check with a path that exists but is not a folder.
    fs::create_directories(root.path() / "versions" / "3.11.7");
    writeFile(root.path() / "versions" / "plainfile", "");
    if (c.content) {
        writeFile(root.path() / "version", *c.content);
    }
    fs::path folder;
    EXPECT_EQ(messageOf([&] { folder = activePyenvVersionFolder(root.path()); }), c.error);
    if (std::string(c.error).empty()) {
        EXPECT_EQ(folder, root.path() / "versions" / "3.11.7");
    }
}

constexpr const char* notAFolder = "active PYENV path does not exists or is not a directory";

// windowsLineEnd passes because getline stops at LF and the leftover CR is erased. trailingSpace
// fails because spaces are kept, so "3.11.7 " names no folder. An empty file fails at getline,
// before any folder is checked.
INSTANTIATE_TEST_SUITE_P(
    VersionFiles, PyScriptActivePyenvVersion,
    ::testing::Values(VersionFileCase{"unixLineEnd", "3.11.7\n", ""},
                      VersionFileCase{"windowsLineEnd", "3.11.7\r\n", ""},
                      VersionFileCase{"noLineEnd", "3.11.7", ""},
                      VersionFileCase{"firstLineOnly", "3.11.7\n3.12.1\n", ""},
                      VersionFileCase{"trailingSpace", "3.11.7 \n", notAFolder},
                      VersionFileCase{"unknownVersion", "3.99.0\n", notAFolder},
                      VersionFileCase{"namesAFile", "plainfile\n", notAFolder},
                      VersionFileCase{"empty", "", "failed to read active PYENV version"},
                      VersionFileCase{"missing", std::nullopt,
                                      "failed to open PYENV version file"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- extension file and results ---------------------------------------------

TEST(PyScriptExtensionModulePath, The311BuildServesPython38To311AndTheOtherOneLaterVersions) {
    // Minors 8 to 11 map to _zrb_311.so and minors 12 and 13 to _zrb.so, both under Lib/Python/zrb
    // in the given folder.
    for (int minor : {8, 9, 10, 11}) {
        EXPECT_EQ(extensionModulePath("/kit/Applications", minor),
                  "/kit/Applications/Lib/Python/zrb/_zrb_311.so");
    }
    for (int minor : {12, 13}) {
        EXPECT_EQ(extensionModulePath("/kit/Applications", minor),
                  "/kit/Applications/Lib/Python/zrb/_zrb.so");
    }
}

struct ResultCase {
    // Stored unsigned so the codes can be written in hex. The casts below turn them into negative
    // int32 values, for example 0xFFFFFFFF into -1.
    uint32_t result;
    const char* recorded;  // null: the extension recorded nothing
    const char* stored;    // the text in the store after the export returned
};

class PyScriptExtensionFailure : public ::testing::TestWithParam<ResultCase> {};

TEST_P(PyScriptExtensionFailure, PassesTheExtensionsOwnCodeAndTextOn) {
    const ResultCase& c = GetParam();
    // Clears the store so that a record left by an earlier case cannot satisfy this one.
    ZRBClearError();
    if (c.recorded != nullptr) {
        ZRBRecordError(static_cast<int32_t>(c.result), c.recorded);
    }
    const int32_t code =
        zrbBase::guarded([&] { checkExtensionResult(static_cast<int32_t>(c.result)); });
    // Both the code returned by guarded and the code in the store must equal the case's own
    // result, not a replacement code.
    EXPECT_EQ(static_cast<uint32_t>(code), c.result);
    const zrbBase::RecordedError recorded = zrbBase::readRecordedError();
    EXPECT_EQ(static_cast<uint32_t>(recorded.code), c.result);
    EXPECT_EQ(recorded.text, c.stored);
}

// Expected text per case: the recorded text is passed on unchanged, except that 0x80000005 leaves
// the store empty, and a missing or empty recorded text becomes "Unknown error".
INSTANTIATE_TEST_SUITE_P(
    Codes, PyScriptExtensionFailure,
    ::testing::Values(
        ResultCase{0x80000002, "bad name", "bad name"}, ResultCase{0x80000005, "no memory", ""},
        ResultCase{0x80000007, "domain", "domain"},
        ResultCase{0x80000013, "domain 19", "domain 19"},
        ResultCase{0x80000011, "expired", "expired"}, ResultCase{0x80000016, "under", "under"},
        ResultCase{0x8000001D, "bad handle", "bad handle"}, ResultCase{0x8000002B, "over", "over"},
        ResultCase{0x80000030, "index out of range", "index out of range"},
        ResultCase{0x80000032, "not ready", "not ready"},
        ResultCase{0x80000001, "NameError: x", "NameError: x"},
        ResultCase{0x80000099, "odd", "odd"}, ResultCase{0xFFFFFFFF, "minus one", "minus one"},
        ResultCase{0x80000030, nullptr, "Unknown error"},
        ResultCase{0x80000001, "", "Unknown error"}));

TEST(PyScriptExtensionResult, ZeroAndPositiveResultsAreSuccess) {
    // The bounds of success run from zero up to INT32_MAX; only negative results count as
    // failures.
    for (int32_t result : {0, 1, 7, INT32_MAX}) {
        EXPECT_NO_THROW(checkExtensionResult(result)) << result;
    }
}

}  // namespace
