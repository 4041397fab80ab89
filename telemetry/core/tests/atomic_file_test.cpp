/*
 * Tests writeFileAtomically in a fresh scratch folder per test. The cases cover replacement, a
 * failing final step, a missing folder, symbolic links and permissions, and the folder listings
 * confirm that no temporary file is left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include "telemetry/atomic_file.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using Telemetry::writeFileAtomically;
namespace fs = std::filesystem;
using namespace TestSupport;

TEST(AtomicFile, CreatesAndReplacesWithoutLeftovers) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "conf.json";
    // The first content is longer than the second, so a write that only overwrote bytes in place
    // would leave a tail after "second".
    writeFileAtomically(file, "first, longer content");
    writeFileAtomically(file, "second");
    EXPECT_EQ(readFile(file), "second");
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"conf.json"});
}

TEST(AtomicFile, FailureKeepsTheOldFileAndNamesIt) {
    ScratchFolder scratch;
    // A folder that cannot be replaced by a file makes the final step fail
    // even for root, after the temporary file has been written.
    const fs::path target = scratch.path() / "conf.json";
    writeFile(target / "keep", "old");
    try {
        writeFileAtomically(target, "new");
        FAIL() << "expected a write error";
    } catch (const std::runtime_error& error) {
        // The message must contain the target's path wrapped in double quotes.
        EXPECT_NE(std::string(error.what()).find("\"" + target.string() + "\""), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(readFile(target / "keep"), "old");
    // Only conf.json remains, so the temporary file written before the failed step has been
    // removed.
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"conf.json"});
}

TEST(AtomicFile, MissingFolderIsAnError) {
    ScratchFolder scratch;
    EXPECT_THROW(writeFileAtomically(scratch.path() / "absent" / "conf.json", "x"),
                 std::runtime_error);
}

TEST(AtomicFile, WritesThroughSymbolicLinks) {
    ScratchFolder scratch;
    const fs::path real = scratch.path() / "real.yaml";
    const fs::path link = scratch.path() / "link.yaml";
    writeFile(real, "old");
    // The link target is relative, resolved against the link's folder. The write must land in
    // real.yaml and leave the link in place as a link.
    fs::create_symlink("real.yaml", link);
    writeFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "new");
}

TEST(AtomicFile, KeepsPermissionsAndMakesTheFileWritable) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "conf.json";
    writeFile(file, "old");
    // The file starts without owner_write. Afterwards it must have gained owner_write, kept
    // group_read, and have no other permissions.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    writeFileAtomically(file, "new");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
