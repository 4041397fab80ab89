/*
 * Checks how a ZRPyScript library copy finds Python, loads a runtime and extension and forwards to
 * it, using the fake python script, runtime and extension an Installation sets up. Each test
 * builds its own Installation, so its copy has cached nothing when it starts. Failures are checked
 * through the returned code and the text readRecordedError gives, successes through what the fake
 * extension recorded, read with Installation::lastCallOf. The groups cover discovery, the choice
 * of runtime and extension by version, the pyenv step, and the forwarding of arguments and
 * results.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ZRBase.h"
#include "installation.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "zrbBase/recorded_error.h"

namespace {

using namespace Zrb::PyScript::Test;
using zrbBase::readRecordedError;

// The code the tests expect for discovery and loading failures, and the one the fake answers in
// the failed-context test.
constexpr uint32_t failCode = 0x80000001;
// The program text the library must hand to python, compared verbatim with what the fake script
// saved; its four output lines are the ones setPythonVersion writes.
constexpr const char* queryProgram =
    "import sys; print(sys.prefix); print(sys.base_prefix); print(sys.executable); "
    "print(sys.version_info.major, sys.version_info.minor, sys.version_info.micro)";

// Codes are compared as unsigned so values with the top bit set read as written, 0x80000001 rather
// than a negative number.
uint32_t u(int32_t code) {
    return static_cast<uint32_t>(code);
}

// ---- discovery --------------------------------------------------------------

struct DiscoveryCase {
    // name names the instantiated test, output is what the fake python prints, and error is the
    // text both exports must record.
    const char* name;
    const char* output;
    const char* error;
};

class PyScriptDiscoveryFailure : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(PyScriptDiscoveryFailure, EveryExportFailsWithTheDiscoveryMessage) {
    Installation inst;
    inst.setPythonOutput(GetParam().output);
    // The -1 fields show that a failed discovery leaves the caller's version unwritten.
    PythonVersion version{-1, -1, -1};
    void* context = nullptr;
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, GetParam().error);
    EXPECT_EQ(version.major, -1);

    // Clearing first ensures the next text comes from objElementCount, not from the context call.
    ZRBClearError();
    size_t count = 0;
    EXPECT_EQ(u(inst.api().objElementCount(nullptr, &count)), failCode);
    EXPECT_EQ(readRecordedError().text, GetParam().error);
    EXPECT_EQ(inst.pythonRuns(), 2) << "a failed discovery is repeated on the next call";
}

// Versions 2.7.18 and 3.7.16 parse but are refused; text that is not the four expected lines, or
// no output at all, fails parsing.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PyScriptDiscoveryFailure,
    ::testing::Values(DiscoveryCase{"python27", "/usr\n/usr\n/usr/bin/python\n2 7 18\n",
                                    "unsupported python version"},
                      DiscoveryCase{"python37", "/usr\n/usr\n/usr/bin/python\n3 7 16\n",
                                    "unsupported python version"},
                      DiscoveryCase{"garbage", "Python is not installed\n",
                                    "error parsing python environment"},
                      DiscoveryCase{"nothing", "", "error parsing python environment"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PyScriptDiscovery, EveryExportReportsTheFailureAndRetries) {
    // The fresh installation's python prints nothing, so each of these sixteen exports, all but
    // the context export, must fail with the parse error on its own.
    Installation inst;
    const PyScriptApi& api = inst.api();
    void* out = nullptr;
    size_t size = 0;
    int32_t type = 0;
    const std::function<int32_t()> calls[] = {
        [&] { return api.contextGetItem(nullptr, "x", &out); },
        [&] { return api.contextGetItemW(nullptr, u"x", &out); },
        [&] { return api.contextSysPathAppend(nullptr, "/x"); },
        [&] { return api.contextSysPathAppendW(nullptr, u"/x"); },
        [&] { return api.contextEval(nullptr, "1", nullptr, &out); },
        [&] { return api.contextEvalW(nullptr, u"1", nullptr, &out); },
        [&] { return api.contextImport(nullptr, "x", &out); },
        [&] { return api.contextImportW(nullptr, u"x", &out); },
        [&] { return api.objGetAttribute(nullptr, "x", &out); },
        [&] { return api.objGetAttributeW(nullptr, u"x", &out); },
        [&] { return api.objRun(nullptr, nullptr, &out); },
        [&] { return api.objElementCount(nullptr, &size); },
        [&] { return api.objElementSet(nullptr, 0, nullptr); },
        [&] { return api.objElementGet(nullptr, 0, &out); },
        [&] { return api.createObj(nullptr, ZRPY_TYPE_BOOL, nullptr, 0, &out); },
        [&] { return api.objToBuffer(nullptr, &type, nullptr, &size); },
    };
    int expectedRuns = 0;
    for (const auto& call : calls) {
        ZRBClearError();
        EXPECT_EQ(u(call()), failCode) << "call " << expectedRuns;
        EXPECT_EQ(readRecordedError().text, "error parsing python environment");
        // The run count rises by one with each call, so no export reuses an earlier failed
        // discovery.
        EXPECT_EQ(inst.pythonRuns(), ++expectedRuns);
    }
}

TEST(PyScriptDiscovery, NoPythonOnTheSearchPathFailsAndIsRetried) {
    Installation inst;
    // With the script gone PATH leads to no python at all, which reports the same text as
    // unparsable output.
    fs::remove(inst.root() / "bin" / "python");
    void* context = nullptr;
    PythonVersion version{};
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, "error parsing python environment");

    // activatePython writes the script again, and the same loaded copy now succeeds, so the
    // failure was not kept.
    inst.activatePython(11, 7, "_zrb_311.so");
    EXPECT_EQ(inst.api().createOrGetContext(&version, &context), 0) << readRecordedError().text;
}

// ---- choice of runtime and extension ----------------------------------------

struct VersionCase {
    int minor;
    int micro;
    const char* extension;
};

class PyScriptVersionChoice : public ::testing::TestWithParam<VersionCase> {};

TEST_P(PyScriptVersionChoice, LoadsTheRuntimeFromPyenvAndTheMatchingExtension) {
    const VersionCase& c = GetParam();
    Installation inst;
    const ActivePython python = inst.activatePython(c.minor, c.micro, c.extension);

    PythonVersion reported{};
    void* context = nullptr;
    // ASSERT ends the case on failure, since the checks below read a fake extension that would not
    // be loaded.
    ASSERT_EQ(inst.api().createOrGetContext(&reported, &context), 0) << readRecordedError().text;
    EXPECT_TRUE(Installation::isLoaded(python.runtime));
    // runtimeBound shows the extension's weak marker resolved against the runtime loaded before
    // it.
    EXPECT_TRUE(Installation::lastCallOf(python.extension).runtimeBound);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(context), fakeContextHandle);
    EXPECT_EQ(reported.major, 3);
    EXPECT_EQ(reported.minor, c.minor);
    EXPECT_EQ(reported.micro, c.micro);

    const FakeExtensionCall call = Installation::lastCallOf(python.extension);
    EXPECT_STREQ(call.entry, "_ZRPYSCreateOrGetContext");
    // The three strings come from the fake python's first three lines: the third as executable,
    // the second as base prefix, the first as prefix.
    EXPECT_EQ(call.executable, (inst.root() / "venv" / "bin" / "python").string());
    EXPECT_EQ(call.basePrefix, (inst.root() / "base prefix").string());
    EXPECT_EQ(call.prefix, (inst.root() / "venv").string());
    EXPECT_EQ(call.version.minor, c.minor);
    // Argument 4 is the address of the local context, so the library passes the caller's
    // out-pointer through unchanged.
    EXPECT_EQ(call.arguments[4], reinterpret_cast<uintptr_t>(&context));
    EXPECT_EQ(inst.pythonProgram(), queryProgram);
}

// Minor versions 8 to 11 expect the _zrb_311.so build and 12 and 13 expect _zrb.so; each case is
// named py3 plus its minor, such as py311.
INSTANTIATE_TEST_SUITE_P(Versions, PyScriptVersionChoice,
                         ::testing::Values(VersionCase{8, 18, "_zrb_311.so"},
                                           VersionCase{10, 13, "_zrb_311.so"},
                                           VersionCase{11, 7, "_zrb_311.so"},
                                           VersionCase{12, 1, "_zrb.so"},
                                           VersionCase{13, 0, "_zrb.so"}),
                         [](const auto& info) { return "py3" + std::to_string(info.param.minor); });

TEST(PyScriptLoading, MissingFilesAreReportedByNameAndLoadingIsRetried) {
    Installation inst;
    inst.setPythonVersion(3, 12, 1);
    // The version file ends in \r\n, which the pyenv step is expected to accept.
    inst.usePyenv("3.12.1\r\n");
    inst.addExtension(FAKE_EXTENSION, "_zrb_311.so");  // the wrong build only
    // The version folder exists but holds no runtime, so the first load fails naming
    // libpython3.12.so.1.0.
    fs::create_directories(inst.pyenvRoot() / "versions" / "3.12.1");
    PythonVersion version{};
    void* context = nullptr;

    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, "failed to load module libpython3.12.so.1.0");

    // The shorter runtime name in the version folder itself also serves.
    const fs::path runtime = inst.addRuntime("3.12.1", "libpython3.12.so");
    // The runtime now loads and stays loaded, but only _zrb_311.so is present, so the error names
    // the missing _zrb.so by its full path.
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text,
              "failed to load module " + (inst.extensionFolder() / "_zrb.so").string());
    EXPECT_TRUE(Installation::isLoaded(runtime));

    inst.addExtension(FAKE_EXTENSION, "_zrb.so");
    EXPECT_EQ(inst.api().createOrGetContext(&version, &context), 0) << readRecordedError().text;
    EXPECT_EQ(inst.pythonRuns(), 1) << "the discovered environment is kept";

    // Once loaded, later changes of the environment change nothing.
    inst.setPythonOutput("");
    EXPECT_EQ(inst.api().createOrGetContext(&version, &context), 0) << readRecordedError().text;
    // The version still comes from the 3.12.1 discovery made before the output was emptied.
    EXPECT_EQ(version.minor, 12);
}

TEST(PyScriptLoading, ExtensionIsFoundBesideTheRealFileOfALinkedLibrary) {
    Installation inst;
    const fs::path extension = inst.activatePython(11, 7, "_zrb_311.so").extension;
    // The link lies outside the installation; the extension is still found under the Applications
    // folder of the file it points to.
    const fs::path link = inst.root() / "elsewhere" / "libZRPyScript.so";
    fs::create_directories(link.parent_path());
    fs::create_symlink(inst.libraryCopy(), link);

    PythonVersion version{};
    void* context = nullptr;
    EXPECT_EQ(inst.api(link).createOrGetContext(&version, &context), 0) << readRecordedError().text;
    EXPECT_TRUE(Installation::isLoaded(extension));
}

TEST(PyScriptLoading, ExtensionMissingAnEntryIsNamedAndUnloaded) {
    Installation inst;
    // FAKE_EXTENSION_INCOMPLETE lacks _ZRPYSObjElementSet, so even contextGetItem fails naming
    // that entry, and the extension is unloaded again.
    const fs::path extension =
        inst.activatePython(11, 7, "_zrb_311.so", FAKE_EXTENSION_INCOMPLETE).extension;

    void* object = nullptr;
    EXPECT_EQ(u(inst.api().contextGetItem(nullptr, "x", &object)), failCode);
    EXPECT_EQ(readRecordedError().text, "failed to load symbol: _ZRPYSObjElementSet");
    EXPECT_FALSE(Installation::isLoaded(extension));
}

TEST(PyScriptLoading, UnloadsTheExtensionBeforeTheRuntime) {
    Installation inst;
    const ActivePython python = inst.activatePython(11, 7, "_zrb_311.so");
    PythonVersion version{};
    void* context = nullptr;
    ASSERT_EQ(inst.api().createOrGetContext(&version, &context), 0) << readRecordedError().text;

    const fs::path report = inst.root() / "unload-report";
    {
        // The variable is set only around unload, so the report holds just the destructor lines
        // written then.
        const TestSupport::ScopedEnv reportTo("ZRPYS_FAKE_UNLOAD_REPORT", report.string());
        inst.unload();
    }
    EXPECT_FALSE(Installation::isLoaded(python.extension));
    EXPECT_FALSE(Installation::isLoaded(python.runtime));
    // The expected lines show the extension's destructor ran while the runtime was still loaded,
    // and the runtime's ran after it.
    EXPECT_EQ(TestSupport::readFile(report),
              "extension unloaded, runtime loaded\nruntime unloaded\n");
}

// ---- pyenv step ---------------------------------------------------------------

TEST(PyScriptPyenvStep, ErrorsEndContextCreationBeforeDiscovery) {
    Installation inst;
    inst.setPythonVersion(3, 11, 7);
    // A root without a version file makes the context export fail before python runs.
    inst.usePyenvRoot();
    PythonVersion version{};
    void* context = nullptr;
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, "failed to open PYENV version file");

    // The test expects a path error although versions/3.11.7 exists, so, unlike the \r\n accepted
    // in the loading test, a trailing space stays in the version name.
    inst.usePyenv("3.11.7 \n");
    fs::create_directories(inst.pyenvRoot() / "versions" / "3.11.7");
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, "active PYENV path does not exists or is not a directory");
    // Neither pyenv error let discovery run python.
    EXPECT_EQ(inst.pythonRuns(), 0);
}

TEST(PyScriptPyenvStep, OtherExportsLoadWithoutIt) {
    // Without the step only the system's own 3.11 runtime can be found.
    if (!LibraryRef(dlopen("libpython3.11.so.1.0", RTLD_NOW | RTLD_LOCAL))) {
        GTEST_SKIP() << "no Python 3.11 runtime in the system's library search";
    }
    // The exports other than createOrGetContext skip the pyenv step, so contextGetItem below
    // succeeds despite the missing version file, using the system runtime the probe found.
    Installation inst;
    inst.setPythonVersion(3, 11, 7);
    inst.usePyenvRoot();  // no version file: the step would fail
    const fs::path extension = inst.addExtension(FAKE_EXTENSION, "_zrb_311.so");

    void* object = nullptr;
    EXPECT_EQ(inst.api().contextGetItem(nullptr, "x", &object), 0) << readRecordedError().text;
    EXPECT_STREQ(Installation::lastCallOf(extension).entry, "_ZRPYSContextGetItem");
}

// ---- forwarding -----------------------------------------------------------------

class PyScriptForwarding : public ::testing::Test {
protected:
    void SetUp() override {
        // Each forwarding case starts with Python 3.11.7 active and a context created, so the fake
        // extension is loaded and its answer control can be fetched.
        extension = inst.activatePython(11, 7, "_zrb_311.so").extension;
        PythonVersion version{};
        void* context = nullptr;
        ASSERT_EQ(inst.api().createOrGetContext(&version, &context), 0) << readRecordedError().text;
        answer = Installation::answerOf(extension);
    }

    Installation inst;
    fs::path extension;
    // Set in SetUp; an answer given through it stays in force for the rest of the case.
    FakeExtensionAnswerFn answer = nullptr;
    FakeExtensionCall lastCall() const { return Installation::lastCallOf(extension); }
};

// The same C-style cast to uintptr_t that the fake's respond applies, so pointers and integers
// compare bit for bit.
template <class T>
uintptr_t bits(T value) {
    return (uintptr_t)(value);
}

TEST_F(PyScriptForwarding, EachExportPassesItsArgumentsUnchangedToItsEntry) {
    const PyScriptApi& api = inst.api();
    const char* text = "text";
    const ZRPYWChar wide[] = u"wide";
    void* a = reinterpret_cast<void*>(0xA1);
    void* b = reinterpret_cast<void*>(0xB2);
    void* out = nullptr;
    size_t size = 0;
    int32_t type = 0;
    char buffer[4];
    struct Case {
        const char* entry;
        std::function<int32_t()> call;
        // The arguments the entry must receive, in order; their count must match argumentCount as
        // well.
        std::vector<uintptr_t> arguments;
    };
    // Null, SIZE_MAX and ZRPY_TYPE_POINT must pass through as they are, and pointers are compared
    // as the addresses given.
    const Case cases[] = {
        {"_ZRPYSContextGetItem",
         [&] { return api.contextGetItem(a, text, &out); },
         {bits(a), bits(text), bits(&out)}},
        {"_ZRPYSContextGetItemW",
         [&] { return api.contextGetItemW(a, wide, &out); },
         {bits(a), bits(wide), bits(&out)}},
        {"_ZRPYSContextSysPathAppend",
         [&] { return api.contextSysPathAppend(a, text); },
         {bits(a), bits(text)}},
        {"_ZRPYSContextSysPathAppendW",
         [&] { return api.contextSysPathAppendW(a, wide); },
         {bits(a), bits(wide)}},
        {"_ZRPYSContextEval",
         [&] { return api.contextEval(a, text, b, &out); },
         {bits(a), bits(text), bits(b), bits(&out)}},
        {"_ZRPYSContextEvalW",
         [&] { return api.contextEvalW(a, wide, nullptr, nullptr); },
         {bits(a), bits(wide), 0, 0}},
        {"_ZRPYSContextImport",
         [&] { return api.contextImport(a, text, &out); },
         {bits(a), bits(text), bits(&out)}},
        {"_ZRPYSContextImportW",
         [&] { return api.contextImportW(a, wide, &out); },
         {bits(a), bits(wide), bits(&out)}},
        {"_ZRPYSObjGetAttribute",
         [&] { return api.objGetAttribute(b, text, &out); },
         {bits(b), bits(text), bits(&out)}},
        {"_ZRPYSObjGetAttributeW",
         [&] { return api.objGetAttributeW(b, wide, &out); },
         {bits(b), bits(wide), bits(&out)}},
        {"_ZRPYSObjRun", [&] { return api.objRun(a, nullptr, &out); }, {bits(a), 0, bits(&out)}},
        {"_ZRPYSObjElementCount",
         [&] { return api.objElementCount(b, &size); },
         {bits(b), bits(&size)}},
        {"_ZRPYSObjElementSet",
         [&] { return api.objElementSet(a, SIZE_MAX, b); },
         {bits(a), SIZE_MAX, bits(b)}},
        {"_ZRPYSObjElementGet",
         [&] { return api.objElementGet(a, 7, &out); },
         {bits(a), 7, bits(&out)}},
        {"_ZRPYSCreateObj",
         [&] { return api.createObj(a, ZRPY_TYPE_POINT, buffer, 16, &out); },
         {bits(a), ZRPY_TYPE_POINT, bits(buffer), 16, bits(&out)}},
        {"_ZRPYSObjToBuffer",
         [&] { return api.objToBuffer(b, &type, nullptr, &size); },
         {bits(b), bits(&type), 0, bits(&size)}},
    };
    for (const Case& c : cases) {
        // The fake's answer is still 0 from loading, so each export returns 0.
        EXPECT_EQ(c.call(), 0) << c.entry;
        const FakeExtensionCall call = lastCall();
        EXPECT_STREQ(call.entry, c.entry);
        // ASSERT ends the case if the count differs, before arguments beyond it are indexed.
        ASSERT_EQ(call.argumentCount, c.arguments.size()) << c.entry;
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(call.arguments[i], c.arguments[i]) << c.entry << " argument " << i;
        }
    }
}

TEST_F(PyScriptForwarding, ResultsBecomeZeroOrTheExtensionsCodeWithItsText) {
    const PyScriptApi& api = inst.api();
    size_t count = 0;
    // Non-negative answers such as 1 and 12345 all come back as 0.
    for (int32_t result : {0, 1, 12345}) {
        answer(result, nullptr);
        EXPECT_EQ(api.objElementCount(nullptr, &count), 0) << result;
    }

    // A negative answer with text comes back as that code, with its text and code recorded.
    answer(static_cast<int32_t>(0x80000030), "tuple index out of range");
    void* element = nullptr;
    EXPECT_EQ(u(api.objElementGet(nullptr, 9, &element)), 0x80000030u);
    zrbBase::RecordedError recorded = readRecordedError();
    EXPECT_EQ(recorded.text, "tuple index out of range");
    EXPECT_EQ(u(recorded.code), 0x80000030u);

    // For 0x80000005 the test expects the code but an empty text, although the fake recorded
    // "MemoryError".
    answer(static_cast<int32_t>(0x80000005), "MemoryError");
    EXPECT_EQ(u(api.objElementGet(nullptr, 9, &element)), 0x80000005u);
    recorded = readRecordedError();
    EXPECT_EQ(recorded.text, "");
    EXPECT_EQ(u(recorded.code), 0x80000005u);

    // With the store cleared and the fake recording nothing, the library itself is expected to
    // record "Unknown error".
    ZRBClearError();
    answer(static_cast<int32_t>(0x80000002), nullptr);  // records nothing
    EXPECT_EQ(u(api.contextImport(nullptr, "x", &element)), 0x80000002u);
    EXPECT_EQ(readRecordedError().text, "Unknown error");
}

TEST_F(PyScriptForwarding, FailedContextRequestLeavesTheVersionUnwritten) {
    // The fake fails the context call, so the version must stay -1 and the fake's text must reach
    // the caller.
    answer(static_cast<int32_t>(0x80000001), "Py_Initialize failed");
    PythonVersion version{-1, -1, -1};
    void* context = nullptr;
    EXPECT_EQ(u(inst.api().createOrGetContext(&version, &context)), failCode);
    EXPECT_EQ(readRecordedError().text, "Py_Initialize failed");
    EXPECT_EQ(version.minor, -1);

    // A positive answer of 3 still counts as success and is returned as 0, and a null version
    // pointer is accepted.
    answer(3, nullptr);
    EXPECT_EQ(inst.api().createOrGetContext(nullptr, &context), 0)
        << "a null version pointer is not written";
}

}  // namespace
