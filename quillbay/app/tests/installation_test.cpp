/*
 * With ZRB set to a path containing a space, the installation directory is that path, and the Qt
 * folders are its qt subfolders.
 */
#include "installation.h"

#include <gtest/gtest.h>

#include "test_support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

TEST(Installation, QtFoldersLieInTheKitsQtFolder) {
    TestSupport::ScopedEnv kit("ZRB", "/opt/zr kit");
    EXPECT_EQ(Quillbay::InstallationDirectory(), fs::path("/opt/zr kit"));
    EXPECT_EQ(Quillbay::QtFolder("plugins"), fs::path("/opt/zr kit/qt/plugins"));
    EXPECT_EQ(Quillbay::QtFolder("qml"), fs::path("/opt/zr kit/qt/qml"));
}

}  // namespace
