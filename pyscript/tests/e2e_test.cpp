// End to end with a real Python and the kit's extension module built beside
// the library. A Python runtime loads once per process, so each run of this
// program serves one Python: the active pyenv version, or, with
// ZRPYS_E2E_PYTHON=other, another installed one made active in a fake pyenv
// root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "ZRPyScript.h"
#include "test_support/files.h"
#include "test_support/pythons.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"

namespace fs = std::filesystem;

// The embedded interpreter keeps its memory until the process ends.
extern "C" const char* __asan_default_options() {
    // Turns off leak checking for this whole program. The AddressSanitizer runtime reads these
    // options when the process starts.
    return "detect_leaks=0";
}

namespace {

using TestSupport::InstalledPython;
using zrbBase::Handle;

// Text of the last recorded error, used as the failure message of the assertions below.
std::string storedText() {
    return zrbBase::readRecordedError().text;
}

// What the library needs of a Python: a `python` to ask and the runtime.
bool usable(const InstalledPython& python) {
    // Needs bin/python for the environment query and the runtime library under lib with the
    // .so.1.0 suffix.
    const std::string runtime = "libpython" + python.minorVersion() + ".so.1.0";
    // Major 3 and minor 8 or later match the versions that parsePythonEnvironment accepts.
    return python.major == 3 && python.minor >= 8 && fs::exists(python.folder / "bin" / "python") &&
           fs::exists(python.folder / "lib" / runtime);
}

// Up to 3.11 and from 3.12 on, different builds of the extension module serve.
bool servedByTheSameBuild(const InstalledPython& a, const InstalledPython& b) {
    // For example, 3.10 and 3.11 share a build, while 3.11 and 3.12 do not; the split at 11
    // matches extensionFileName's check of minor < 12.
    return (a.minor <= 11) == (b.minor <= 11);
}

// Another usable Python than the active one, preferably one that the other
// build of the extension serves.
std::optional<InstalledPython> otherPython(const std::vector<InstalledPython>& pythons,
                                           const InstalledPython& active) {
    std::optional<InstalledPython> chosen;
    for (const InstalledPython& python : pythons) {
        if (python.version() == active.version() || !usable(python)) {
            continue;
        }
        // The first usable candidate is kept, unless it shares a build with the active Python and
        // a later one does not. For example, with 3.12 active and the list 3.13, 3.10, the code
        // picks 3.13 first and then replaces it with 3.10.
        if (!chosen ||
            (servedByTheSameBuild(*chosen, active) && !servedByTheSameBuild(python, active))) {
            chosen = python;
        }
    }
    return chosen;
}

bool otherPythonWanted() {
    const char* wanted = getenv("ZRPYS_E2E_PYTHON");
    // Only the exact value "other" switches to a second Python; any other value keeps the active
    // one.
    return wanted != nullptr && std::string(wanted) == "other";
}

// Points PYENV_ROOT and PATH at the chosen Python, for the library's first
// call, and restores them when it goes.
struct E2ESetup {
    E2ESetup();

    // A non-empty reason makes every test of the suite skip instead of fail.
    std::string skipReason;
    std::string version;  // e.g. "3.12.1"
    // Declared before the two ScopedEnv members, so it is destroyed after them: the variables are
    // restored before the scratch folder is removed.
    TestSupport::ScratchFolder folder{"zrpys-e2e"};
    // Optional because the variables are replaced only once a usable Python has been found.
    std::optional<TestSupport::ScopedEnv> pyenvRoot;
    std::optional<TestSupport::ScopedEnv> path;
};

E2ESetup::E2ESetup() {
    const fs::path root = TestSupport::pyenvRoot();
    const std::vector<InstalledPython> pythons = TestSupport::pyenvPythons();
    const std::string activeVersion = TestSupport::activePyenvVersion();
    std::optional<InstalledPython> python;
    for (const InstalledPython& installed : pythons) {
        if (installed.version() == activeVersion && usable(installed)) {
            python = installed;
        }
    }
    // With no usable active version, the suite is skipped rather than failed.
    if (!python) {
        skipReason = "no usable active pyenv version under " + root.string();
        return;
    }
    fs::path activeRoot = root;
    if (otherPythonWanted()) {
        python = otherPython(pythons, *python);
        if (!python) {
            skipReason = "no second Python 3.8+ installed under " + root.string();
            return;
        }
        // A fake root inside the scratch folder gives the shape that activePyenvVersionFolder
        // reads: a version file naming versions/<version>, here a symlink to the real
        // installation.
        activeRoot = folder / "pyenv";
        fs::create_directories(activeRoot / "versions");
        fs::create_directory_symlink(python->folder, activeRoot / "versions" / python->version());
        TestSupport::writeFile(activeRoot / "version", python->version() + "\n");
    }
    version = python->version();
    // With PYENV_ROOT set, the library's first call makes versions/<version> the search folder.
    // The runtime library in its lib subfolder is then found through loadLibraryByName's
    // folder/lib/name candidate.
    pyenvRoot.emplace("PYENV_ROOT", activeRoot.string());
    const char* searchPath = getenv("PATH");
    // Prepending the chosen bin folder makes the `python` run by the environment query the chosen
    // one. When PATH is unset, the value ends in a lone colon.
    path.emplace("PATH", (activeRoot / "versions" / version / "bin").string() + ":" +
                             (searchPath != nullptr ? searchPath : ""));

    // The module is written to the scratch folder, which the tests append to sys.path before
    // importing from it.
    TestSupport::writeFile(folder / "zrpys_e2e_module.py",
                           "def greet(name):\n"
                           "    return 'Hello, ' + name + '!'\n"
                           "\n"
                           "def pair():\n"
                           "    return ('a', True)\n");
}

class PyScriptEndToEnd : public ::testing::Test {
protected:
    // Setup runs once per suite because a runtime loads only once per process. The context result
    // is kept so that SetUp can report a failure in every test.
    static void SetUpTestSuite() {
        setup_ = std::make_unique<E2ESetup>();
        if (!setup_->skipReason.empty()) {
            return;
        }
        contextResult_ = ZRPYSCreateOrGetContext(&version_, context_.out());
        // The text is read at once, because later calls may replace the stored error.
        contextText_ = contextResult_ == 0 ? "" : storedText();
    }
    static void TearDownTestSuite() {
        // The context handle is released before the setup, so it is gone before the variables are
        // restored and the scratch folder is deleted.
        context_.reset();
        setup_.reset();
    }
    void SetUp() override {
        if (!setup_->skipReason.empty()) {
            GTEST_SKIP() << setup_->skipReason;
        }
        ASSERT_EQ(contextResult_, 0) << contextText_;
    }

    static fs::path moduleFolder() { return setup_->folder.path(); }
    static void* context() { return context_.get(); }

    // Makes two calls: the first, with no buffer, asks for the size in bytes, and the second fills
    // a buffer of size / 2 UTF-16 units. Trailing NULs are stripped in case the reported size
    // counts a terminator.
    static std::u16string textOf(void* object) {
        int32_t type = ZRPY_TYPE_WSTRING;
        size_t size = 0;
        EXPECT_EQ(ZRPYSObjToBuffer(object, &type, nullptr, &size), 0) << storedText();
        std::u16string text(size / sizeof(char16_t), u'\0');
        EXPECT_EQ(ZRPYSObjToBuffer(object, &type, text.data(), &size), 0) << storedText();
        text.resize(size / sizeof(char16_t));
        while (!text.empty() && text.back() == u'\0') {
            text.pop_back();
        }
        return text;
    }

    static inline std::unique_ptr<E2ESetup> setup_;
    // Stays -1 when the suite was skipped, so SetUp never reads a success that did not happen.
    static inline int32_t contextResult_ = -1;
    static inline std::string contextText_;
    static inline PythonVersion version_{};
    static inline Handle context_;
};

TEST_F(PyScriptEndToEnd, ContextReportsTheChosenPythonVersion) {
    // Joins the reported version as major.minor.micro, the same form as the pyenv version name.
    EXPECT_EQ(std::to_string(version_.major) + "." + std::to_string(version_.minor) + "." +
                  std::to_string(version_.micro),
              setup_->version);
    // A second request passes through and yields a usable context again.
    Handle again;
    PythonVersion version{};
    EXPECT_EQ(ZRPYSCreateOrGetContext(&version, again.out()), 0) << storedText();
    // Only the minor number is compared, which is enough to show that the second request reached
    // the same runtime.
    EXPECT_EQ(version.minor, version_.minor);
}

TEST_F(PyScriptEndToEnd, ImportsFromAnAppendedFolderAndCallsAFunctionWithConvertedValues) {
    // Appending again in each test keeps the tests independent of the order they run in.
    ASSERT_EQ(ZRPYSContextSysPathAppend(context(), moduleFolder().c_str()), 0) << storedText();
    Handle module, greet, args, name, result;
    ASSERT_EQ(ZRPYSContextImport(context(), "zrpys_e2e_module", module.out()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjGetAttribute(module.get(), "greet", greet.out()), 0) << storedText();

    // A tuple of one element with no source data; its element is set below.
    ASSERT_EQ(ZRPYSCreateObj(context(), ZRPY_TYPE_TUPLE, nullptr, 1, args.out()), 0)
        << storedText();
    const char16_t world[] = u"World";
    // sizeof world counts the terminating u'\0': 6 units, that is 12 bytes.
    ASSERT_EQ(ZRPYSCreateObj(context(), ZRPY_TYPE_WSTRING, world, sizeof world, name.out()), 0)
        << storedText();
    ASSERT_EQ(ZRPYSObjElementSet(args.get(), 0, name.get()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjRun(greet.get(), args.get(), result.out()), 0) << storedText();
    EXPECT_EQ(textOf(result.get()), u"Hello, World!");
}

TEST_F(PyScriptEndToEnd, ReadsElementsOfAReturnedTuple) {
    ASSERT_EQ(ZRPYSContextSysPathAppend(context(), moduleFolder().c_str()), 0) << storedText();
    Handle module, pair, tuple, second;
    ASSERT_EQ(ZRPYSContextImportW(context(), u"zrpys_e2e_module", module.out()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjGetAttributeW(module.get(), u"pair", pair.out()), 0) << storedText();
    // A null argument tuple calls pair with no arguments.
    ASSERT_EQ(ZRPYSObjRun(pair.get(), nullptr, tuple.out()), 0) << storedText();
    size_t count = 0;
    ASSERT_EQ(ZRPYSObjElementCount(tuple.get(), &count), 0) << storedText();
    // pair returns ('a', True), so there are two elements and element 1 is the bool.
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(ZRPYSObjElementGet(tuple.get(), 1, second.out()), 0) << storedText();
    int32_t type = ZRPY_TYPE_BOOL;
    unsigned char flag = 0;
    size_t size = sizeof flag;
    // The bool is read into one byte, and True comes back as 1.
    ASSERT_EQ(ZRPYSObjToBuffer(second.get(), &type, &flag, &size), 0) << storedText();
    EXPECT_EQ(flag, 1);
}

TEST_F(PyScriptEndToEnd, EvaluatesStatementsAndExpressionsInTheContext) {
    // A statement with no result handle; it only binds zrpys_word in the context.
    ASSERT_EQ(ZRPYSContextEval(context(), "zrpys_word = 'ab'", nullptr, nullptr), 0)
        << storedText();
    Handle value, item;
    // "ab" * 3 gives "ababab", which shows that the evaluation sees the binding made above.
    ASSERT_EQ(ZRPYSContextEvalW(context(), u"zrpys_word * 3", nullptr, value.out()), 0)
        << storedText();
    EXPECT_EQ(textOf(value.get()), u"ababab");
    ASSERT_EQ(ZRPYSContextGetItem(context(), "zrpys_word", item.out()), 0) << storedText();
    EXPECT_EQ(textOf(item.get()), u"ab");
}

TEST_F(PyScriptEndToEnd, PythonErrorsReturnTheExtensionsCodeAndText) {
    Handle module;
    const int32_t result = ZRPYSContextImport(context(), "zrpys_no_such_module", module.out());
    // A failed import returns a negative code, and the stored text must carry Python's message
    // naming the module.
    EXPECT_LT(result, 0);
    const std::string text = storedText();
    EXPECT_NE(text.find("zrpys_no_such_module"), std::string::npos) << text;

    Handle tuple, element;
    ASSERT_EQ(ZRPYSCreateObj(context(), ZRPY_TYPE_TUPLE, nullptr, 1, tuple.out()), 0)
        << storedText();
    // Index 5 of a one-element tuple fails, and the stored text must be the extension's own
    // message, not the "Unknown error" fallback.
    EXPECT_LT(ZRPYSObjElementGet(tuple.get(), 5, element.out()), 0);
    EXPECT_NE(storedText(), "Unknown error");
}

}  // namespace
