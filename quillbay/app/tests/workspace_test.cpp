// Writing a new workspace from the resources, and starting the code editor
// on one without a shell in between.
#include "workspace.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <string>
#include <vector>

#include "path_text.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Quillbay::CopyResource;
using Quillbay::OpenWorkspace;
using Quillbay::ToQString;
using Quillbay::WorkspaceFolder;
using Quillbay::WriteWorkspace;
using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::ScratchFolder;

// Throws when the resource path is not compiled in, so a missing resource fails the test with its
// name instead of comparing against empty text.
std::string resourceText(const char* resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("no resource ") + resource);
    }
    return file.readAll().toStdString();
}

// Answers the overwrite question and counts how often it was asked.
struct Answer {
    bool yes;
    int asked = 0;
    // The lambda captures this, so the Answer must outlive the callback; each test keeps it on the
    // stack across the WriteWorkspace call.
    std::function<bool()> callback() {
        return [this] {
            ++asked;
            return yes;
        };
    }
};

// Resource and target path relative to the workspace folder, in the order WriteWorkspace writes
// them; FilesAreWrittenInOrderUpToTheFirstFailure relies on ZRMockTL.json being third.
const std::vector<std::pair<const char*, const char*>> kFiles = {
    {":/template.py", "zrb_vision_app.py"},   {":/launch.json", ".vscode/launch.json"},
    {":/ZRMockTL.json", "ZRMockTL.json"},     {":/Display.qml", "qml/Display.qml"},
    {":/InfoLabel.qml", "qml/InfoLabel.qml"}, {":/BoundingBox.qml", "qml/BoundingBox.qml"},
    {":/Demo.qml", "qml/Demo.qml"},
};

TEST(Workspace, ANewFolderGetsTheSevenFilesWithoutAQuestion) {
    ScratchFolder fresh("quillbay-workspace");
    ScratchFolder empty("quillbay-workspace");
    // The first folder does not exist, two levels deep, so it must be created; the second exists
    // but is empty. Neither counts as in use.
    for (const fs::path& folder : {fresh / "new" / "deeper", empty.path()}) {
        // Answering no means any question would also stop the writing, so asked staying 0 together
        // with written.value() being true shows none was asked.
        Answer answer{false};
        const auto written =
            WriteWorkspace(ToQString(folder / "zrb_vision_app.py"), answer.callback());
        ASSERT_TRUE(written.ok()) << written.error().message;
        EXPECT_TRUE(written.value());
        EXPECT_EQ(answer.asked, 0);
        for (const auto& [resource, target] : kFiles) {
            EXPECT_EQ(readFile(folder / target), resourceText(resource)) << target;
        }
    }
}

TEST(Workspace, TheTemplatesCarryTheScriptProtocol) {
    const std::string script = resourceText(":/template.py");
    // Only substrings are checked, so the templates can change around these parts of the protocol.
    for (const char* part :
         {"import zrb", "class ZrbVisionScript", "demo = False", "def open_device(self)",
          "zrb.DiscoverFlags.IgnoreVins | zrb.DiscoverFlags.IncludeMockTL",
          "register_managed_flow_set_pool(6)", "def process(self, image"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
    const std::string mock = resourceText(":/ZRMockTL.json");
    EXPECT_NE(mock.find("\"ImageDirectoryPath\": \"./images\""), std::string::npos);
    const std::string launch = resourceText(":/launch.json");
    EXPECT_NE(launch.find("\"port\": 5678"), std::string::npos);
    EXPECT_NE(launch.find("\"justMyCode\": false"), std::string::npos);
}

// A folder holding any file, here notes.txt, is in use: the question is asked exactly once per
// call.
TEST(Workspace, AFolderInUseIsWrittenOnlyAfterYes) {
    ScratchFolder scratch("quillbay-workspace");
    TestSupport::writeFile(scratch / "notes.txt", "mine");
    const QString script = ToQString(scratch / "zrb_vision_app.py");

    Answer no{false};
    const auto declined = WriteWorkspace(script, no.callback());
    ASSERT_TRUE(declined.ok());
    EXPECT_FALSE(declined.value());
    EXPECT_EQ(no.asked, 1);
    // Declining is a success with value false and writes nothing, not even the script.
    EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"notes.txt"});

    // An old Display.qml shows that after yes the workspace files are overwritten while unrelated
    // files stay.
    TestSupport::writeFile(scratch / "qml" / "Display.qml", "old");
    Answer yes{true};
    const auto written = WriteWorkspace(script, yes.callback());
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(written.value());
    EXPECT_EQ(yes.asked, 1);
    EXPECT_EQ(readFile(scratch / "qml" / "Display.qml"), resourceText(":/Display.qml"));
    EXPECT_EQ(readFile(scratch / "notes.txt"), "mine");
}

TEST(Workspace, FilesAreWrittenInOrderUpToTheFirstFailure) {
    ScratchFolder scratch("quillbay-workspace");
    // The third file cannot be written: a folder stands in its way.
    fs::create_directories(scratch / "ZRMockTL.json");
    Answer yes{true};
    const auto written = WriteWorkspace(ToQString(scratch / "zrb_vision_app.py"), yes.callback());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "failed to write file, check access rights - " +
                                           (scratch / "ZRMockTL.json").string());
    EXPECT_TRUE(fs::exists(scratch / "zrb_vision_app.py"));
    EXPECT_TRUE(fs::exists(scratch / ".vscode" / "launch.json"));
    EXPECT_FALSE(fs::exists(scratch / "qml"));
}

TEST(Workspace, AReadOnlyFolderFailsAtTheScript) {
    ScratchFolder scratch("quillbay-workspace");
    fs::path folder = scratch / "locked";
    fs::create_directories(folder);
    // Read and search only, so creating the script is refused for an unprivileged user.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not stop a privileged user; /proc/self refuses new
    // files to everyone.
    if (QFile probe(ToQString(folder / "probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        folder = "/proc/self";
    }
    const fs::path script = folder / "zrb_vision_app.py";
    Answer yes{true};
    const auto written = WriteWorkspace(ToQString(script), yes.callback());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message,
              "failed to write file, check access rights - " + script.string());
    // Failing at the script, the first file, leaves no .vscode behind.
    EXPECT_FALSE(fs::exists(folder / ".vscode"));
    // Restores write access so ScratchFolder can remove the locked folder.
    fs::permissions(scratch / "locked", fs::perms::owner_all);
}

TEST(Workspace, CopyResourceNamesWhatFailed) {
    ScratchFolder scratch("quillbay-workspace");
    const auto missing = CopyResource(":/no-such.qml", scratch / "x.qml");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "failed to open resource file - :/no-such.qml");
    EXPECT_FALSE(fs::exists(scratch / "x.qml"));

    TestSupport::writeFile(scratch / "file", "");
    // scratch/file is a regular file, so the parent folders of the target cannot be made and the
    // error names create_directories.
    const auto blocked = CopyResource(":/Display.qml", scratch / "file" / "qml" / "Display.qml");
    ASSERT_FALSE(blocked.ok());
    EXPECT_NE(blocked.error().message.find("create_directories"), std::string::npos)
        << blocked.error().message;
}

TEST(Workspace, TheFolderIsThePathUpToItsLastSeparator) {
    EXPECT_EQ(WorkspaceFolder("/home/me/ws/script.py"), fs::path("/home/me/ws"));
    // Both separators count and the last one of either kind cuts: here the final backslash,
    // keeping the forward slash inside the folder.
    EXPECT_EQ(WorkspaceFolder("C:\\work\\ws\\script.py"), fs::path("C:\\work\\ws"));
    EXPECT_EQ(WorkspaceFolder("C:\\work/ws\\script.py"), fs::path("C:\\work/ws"));
    // With no separator the folder is empty.
    EXPECT_EQ(WorkspaceFolder("script.py"), fs::path());
}

// Waits for a file a detached process writes.
std::string awaitFile(const fs::path& file) {
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms until the file exists and is non-empty, throwing after 10 s.
    while (!fs::exists(file) || fs::file_size(file) == 0) {
        if (timer.elapsed() > 10000) {
            throw std::runtime_error("nothing written to " + file.string());
        }
        QThread::msleep(20);
    }
    // Waits a little longer so a writer that has flushed its first bytes can finish before the
    // read.
    QThread::msleep(50);
    return readFile(file);
}

TEST(Workspace, TheEditorGetsThePathsAsTheyAreWithoutAShell) {
    ScratchFolder scratch("quillbay-editor");
    const fs::path editor = scratch / "editor.sh";
    const fs::path record = scratch / "arguments";
    const fs::path witness = scratch / "ran";
    TestSupport::writeFile(
        editor,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    // The folder name carries a quote, command substitution, backticks and $HOME; a shell would
    // run touch and create the witness or expand $HOME.
    const std::string folderName =
        "it's \"$(touch " + witness.string() + ")\"; `touch " + witness.string() + "` $HOME";
    const fs::path script = scratch / folderName / "a;b.py";

    const auto opened = OpenWorkspace(script, ToQString(editor));
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    // The editor receives the workspace folder, -g and the script path, each unchanged.
    EXPECT_EQ(awaitFile(record),
              (scratch / folderName).string() + "\n-g\n" + script.string() + "\n");
    EXPECT_FALSE(fs::exists(witness));
}

TEST(Workspace, AnEditorThatCannotStartIsAnError) {
    // Starting a program that does not exist must fail with its path in the message.
    const auto opened = OpenWorkspace("/tmp/ws/script.py", "/no/such/editor");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().message, "failed to start the code editor - /no/such/editor");
}

}  // namespace
