// A test that runs vision scripts: skipped when pyenv has no active Python
// to use, with a workspace of the mock camera as the current folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "python_setup.h"
#include "script_workspace.h"

namespace Quillbay::Test {

class ScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { skipReason_ = UseActivePyenvPython(); }

    void SetUp() override {
        if (!skipReason_.empty()) {
            GTEST_SKIP() << skipReason_;
        }
    }

    ScriptWorkspace workspace_;

private:
    static inline std::string skipReason_;
};

}  // namespace Quillbay::Test
