// The active Python's virtual environment: the interpreter of the
// environment, its prefix and its packages, on the runtime of its base.
#include <filesystem>

#include "python_fixture.h"
#include "test_support/files.h"

namespace fs = std::filesystem;
using namespace Contracts::Python::Test;

class VirtualEnvironment : public PythonTest {
protected:
    void SetUp() override {
        loadOnly();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A package only the environment has, written before Python starts.
        const std::string lib = "python" + std::to_string(runtime.version.major) + "." +
                                std::to_string(runtime.version.minor);
        TestSupport::writeFile(
            fs::path(runtime.prefix) / "lib" / lib / "site-packages" / "zrb_venv_only.py",
            "WHERE = 'venv'\n");
        ASSERT_EQ(createContext(context), 0) << readRecordedError().text;
    }
};

TEST_F(VirtualEnvironment, RunsWithTheEnvironmentsPrefixAndPackages) {
    ASSERT_NE(runtime.prefix, runtime.basePrefix);
    const auto wide = [](const std::string& text) {
        return std::u16string(text.begin(), text.end());
    };
    EXPECT_EQ(readText(eval("__import__('sys').prefix").get()), wide(runtime.prefix));
    EXPECT_EQ(readText(eval("__import__('sys').base_prefix").get()), wide(runtime.basePrefix));
    EXPECT_EQ(readText(eval("__import__('zrb_venv_only').WHERE").get()), u"venv");
    EXPECT_TRUE(readBool(eval("__import__('zrb').Image(1, 1).width == 1").get()));
}
