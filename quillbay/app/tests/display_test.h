// Suites of the program under a real X server (run them under xvfb-run -a):
// skipped without one, and without the Python they run their scripts on.
#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>

#include "support/python_setup.h"

namespace Quillbay::Test {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs an X server: run under xvfb-run -a";
        }
    }
};

// On pyenv's active Python, for the whole test process.
class PyenvDisplayTest : public DisplayTest {
protected:
    static void SetUpTestSuite() { skipReason_ = UseActivePyenvPython(); }

    void SetUp() override {
        DisplayTest::SetUp();
        if (!IsSkipped() && !skipReason_.empty()) {
            GTEST_SKIP() << skipReason_;
        }
    }

private:
    static inline std::string skipReason_;
};

}  // namespace Quillbay::Test
