// End to end with a real Python and the kit's extension module built beside
// the library. A Python runtime loads once per process, so each build of this
// file runs one Python: the active pyenv version, or (ZRPYS_E2E_OTHER) a fake
// pyenv root whose active version is another installed one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ZRBase.h"
#include "ZRPyScript.h"

namespace fs = std::filesystem;

// The embedded interpreter keeps its memory until the process ends.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

std::string storedText() {
    size_t size = 0;
    int32_t code = 0;
    if (ZRBReadError(&code, nullptr, &size) != 0 || size == 0) {
        return "<unreadable>";
    }
    std::string text(size, '\0');
    ZRBReadError(&code, text.data(), &size);
    text.resize(size - 1);
    return text;
}

struct Handle {
    void* value = nullptr;
    ~Handle() {
        if (value != nullptr) {
            ZRBReleaseReference(value);
        }
    }
    void** out() { return &value; }
};

struct E2ESetup {
    std::string skipReason;
    std::string version;  // e.g. "3.12.1"
    fs::path temp;
};

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::erase_if(line, [](char c) { return c == '\r'; });
    return line;
}

bool usable(const fs::path& versionFolder, const std::string& version) {
    const std::string minor = version.substr(0, version.find('.', 2));
    return fs::exists(versionFolder / "bin" / "python") &&
           fs::exists(versionFolder / "lib" / ("libpython" + minor + ".so.1.0"));
}

// Points PYENV_ROOT and PATH at the chosen Python before the library is
// first called.
E2ESetup prepare() {
    E2ESetup setup;
    const char* rootValue = getenv("PYENV_ROOT");
    const fs::path root = rootValue != nullptr ? rootValue : "/root/.pyenv";
    const std::string active = firstLine(root / "version");
    if (active.empty() || !usable(root / "versions" / active, active)) {
        setup.skipReason = "no active pyenv version under " + root.string();
        return setup;
    }
    std::string pattern = (fs::temp_directory_path() / "zrpys-e2e-XXXXXX").string();
    setup.temp = mkdtemp(pattern.data());
    fs::path activeRoot = root;
    setup.version = active;

    if (ZRPYS_E2E_OTHER) {
        setup.version.clear();
        for (const char* candidate : {"3.12.1", "3.13.0", "3.10.13", "3.9.18", "3.8.18"}) {
            if (candidate != active && usable(root / "versions" / candidate, candidate)) {
                setup.version = candidate;
                break;
            }
        }
        if (setup.version.empty()) {
            setup.skipReason = "no second Python 3.8+ installed under " + root.string();
            return setup;
        }
        activeRoot = setup.temp / "pyenv";
        fs::create_directories(activeRoot / "versions");
        fs::create_directory_symlink(root / "versions" / setup.version,
                                     activeRoot / "versions" / setup.version);
        std::ofstream(activeRoot / "version") << setup.version << "\n";
    }
    setenv("PYENV_ROOT", activeRoot.c_str(), 1);
    const char* path = getenv("PATH");
    setenv("PATH",
           ((activeRoot / "versions" / setup.version / "bin").string() + ":" +
            (path != nullptr ? path : ""))
               .c_str(),
           1);

    std::ofstream(setup.temp / "zrpys_e2e_module.py") << "def greet(name):\n"
                                                         "    return 'Hello, ' + name + '!'\n"
                                                         "\n"
                                                         "def pair():\n"
                                                         "    return ('a', True)\n";
    return setup;
}

class ZRPYS_E2E_SUITE : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setup_ = new E2ESetup(prepare());
        if (!setup_->skipReason.empty()) {
            return;
        }
        contextResult_ = ZRPYSCreateOrGetContext(&version_, &context_);
        contextText_ = contextResult_ == 0 ? "" : storedText();
    }
    static void TearDownTestSuite() {
        if (context_ != nullptr) {
            ZRBReleaseReference(context_);
        }
        if (!setup_->temp.empty()) {
            fs::remove_all(setup_->temp);
        }
        delete setup_;
    }
    void SetUp() override {
        if (!setup_->skipReason.empty()) {
            GTEST_SKIP() << setup_->skipReason;
        }
        ASSERT_EQ(contextResult_, 0) << contextText_;
    }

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

    static inline E2ESetup* setup_ = nullptr;
    static inline int32_t contextResult_ = -1;
    static inline std::string contextText_;
    static inline PythonVersion version_{};
    static inline void* context_ = nullptr;
};

TEST_F(ZRPYS_E2E_SUITE, ContextReportsTheChosenPythonVersion) {
    EXPECT_EQ(std::to_string(version_.major) + "." + std::to_string(version_.minor) + "." +
                  std::to_string(version_.micro),
              setup_->version);
    // A second request passes through and yields a usable context again.
    Handle again;
    PythonVersion version{};
    EXPECT_EQ(ZRPYSCreateOrGetContext(&version, again.out()), 0) << storedText();
    EXPECT_EQ(version.minor, version_.minor);
}

TEST_F(ZRPYS_E2E_SUITE, ImportsFromAnAppendedFolderAndCallsAFunctionWithConvertedValues) {
    ASSERT_EQ(ZRPYSContextSysPathAppend(context_, setup_->temp.c_str()), 0) << storedText();
    Handle module, greet, args, name, result;
    ASSERT_EQ(ZRPYSContextImport(context_, "zrpys_e2e_module", module.out()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjGetAttribute(module.value, "greet", greet.out()), 0) << storedText();

    ASSERT_EQ(ZRPYSCreateObj(context_, ZRPY_TYPE_TUPLE, nullptr, 1, args.out()), 0) << storedText();
    const char16_t world[] = u"World";
    ASSERT_EQ(ZRPYSCreateObj(context_, ZRPY_TYPE_WSTRING, world, sizeof world, name.out()), 0)
        << storedText();
    ASSERT_EQ(ZRPYSObjElementSet(args.value, 0, name.value), 0) << storedText();
    ASSERT_EQ(ZRPYSObjRun(greet.value, args.value, result.out()), 0) << storedText();
    EXPECT_EQ(textOf(result.value), u"Hello, World!");
}

TEST_F(ZRPYS_E2E_SUITE, ReadsElementsOfAReturnedTuple) {
    ASSERT_EQ(ZRPYSContextSysPathAppend(context_, setup_->temp.c_str()), 0) << storedText();
    Handle module, pair, tuple, second;
    ASSERT_EQ(ZRPYSContextImportW(context_, u"zrpys_e2e_module", module.out()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjGetAttributeW(module.value, u"pair", pair.out()), 0) << storedText();
    ASSERT_EQ(ZRPYSObjRun(pair.value, nullptr, tuple.out()), 0) << storedText();
    size_t count = 0;
    ASSERT_EQ(ZRPYSObjElementCount(tuple.value, &count), 0) << storedText();
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(ZRPYSObjElementGet(tuple.value, 1, second.out()), 0) << storedText();
    int32_t type = ZRPY_TYPE_BOOL;
    unsigned char flag = 0;
    size_t size = sizeof flag;
    ASSERT_EQ(ZRPYSObjToBuffer(second.value, &type, &flag, &size), 0) << storedText();
    EXPECT_EQ(flag, 1);
}

TEST_F(ZRPYS_E2E_SUITE, EvaluatesStatementsAndExpressionsInTheContext) {
    ASSERT_EQ(ZRPYSContextEval(context_, "zrpys_word = 'ab'", nullptr, nullptr), 0) << storedText();
    Handle value, item;
    ASSERT_EQ(ZRPYSContextEvalW(context_, u"zrpys_word * 3", nullptr, value.out()), 0)
        << storedText();
    EXPECT_EQ(textOf(value.value), u"ababab");
    ASSERT_EQ(ZRPYSContextGetItem(context_, "zrpys_word", item.out()), 0) << storedText();
    EXPECT_EQ(textOf(item.value), u"ab");
}

TEST_F(ZRPYS_E2E_SUITE, PythonErrorsReturnTheExtensionsCodeAndText) {
    Handle module;
    const int32_t result = ZRPYSContextImport(context_, "zrpys_no_such_module", module.out());
    EXPECT_LT(result, 0);
    const std::string text = storedText();
    EXPECT_NE(text.find("zrpys_no_such_module"), std::string::npos) << text;

    Handle tuple, element;
    ASSERT_EQ(ZRPYSCreateObj(context_, ZRPY_TYPE_TUPLE, nullptr, 1, tuple.out()), 0)
        << storedText();
    EXPECT_LT(ZRPYSObjElementGet(tuple.value, 5, element.out()), 0);
    EXPECT_NE(storedText(), "Unknown error");
}

}  // namespace
