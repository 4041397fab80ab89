/*
 * Drives ScriptEngine through an EngineRecorder against vision scripts written into a mock camera
 * workspace. The tests check which actions each state enables and what loading does to the current
 * folder, device and stream. They also check how single image snaps report results, processing
 * time, script and callback errors, and timeouts. Each test builds its own recorder, loads scripts
 * the workspace generates, and reads back the states, results and errors the recorder collected
 * from the engine's callbacks. Failed loads must leave the previous script, its folder and its
 * device in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/engine_recorder.h"
#include "support/outcome_assertions.h"
#include "support/script_test.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace Quillbay;
using namespace Quillbay::Test;
using ::testing::HasSubstr;

class ScriptEngineTest : public ScriptTest {
protected:
    // The first label of the result a single image gives.
    static std::wstring SnapLabel(EngineRecorder& recorder) {
        // Results of earlier snaps are cleared so that results[0] belongs to this snap.
        recorder.ClearResults();
        const auto snapped = recorder.engine().Snap();
        const auto results = recorder.Results();
        // A failed snap, a missing or extra result, or a result without items records a test
        // failure and returns an empty label, so the caller's comparison fails too instead of
        // indexing out of range.
        if (!snapped || results.size() != 1 || results[0]->items.empty()) {
            ADD_FAILURE() << "no labelled result: " << ErrorText(snapped);
            return {};
        }
        return results[0]->items[0].label;
    }
};

// Before any load, snapping and starting fail with "no script loaded", stopping changes nothing,
// and no state change is reported.
TEST_F(ScriptEngineTest, StartsWithOnlyCreateAndOpenScriptEnabled) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    EXPECT_EQ(engine.Actions(), kNoScript);
    EXPECT_FALSE(engine.AcquisitionActive());
    EXPECT_EQ(ErrorText(engine.Snap()), "no script loaded");
    EXPECT_EQ(ErrorText(engine.StartAcquisition()), "no script loaded");
    engine.StopAcquisition();
    EXPECT_EQ(engine.Actions(), kNoScript);
    EXPECT_TRUE(recorder.States().empty());
}

TEST_F(ScriptEngineTest, LoadingEnablesTheScriptActionsFromTheScriptsFolder) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    const fs::path script = workspace_.WriteScript("return image, []", "demo = True");
    // The current folder is moved away first, so the check below shows that loading switched it to
    // the script's folder.
    fs::current_path(workspace_.folder() / "images");
    ASSERT_TRUE(Succeeded(engine.LoadScript(script)));

    EXPECT_EQ(fs::current_path(), workspace_.folder());
    EXPECT_EQ(engine.ScriptPath(), script);
    EXPECT_TRUE(engine.IsDemo());
    ASSERT_NE(engine.Device(), nullptr);
    ASSERT_NE(engine.Stream(), nullptr);
    // The engine's stream is the device's first stream, compared by handle.
    EXPECT_EQ(engine.Stream()->Handle(), engine.Device()->Stream(0)->Handle());
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    // One successful load reports exactly one state change, with the loaded flags and no
    // acquisition.
    ASSERT_EQ(recorder.States().size(), 1u);
    EXPECT_EQ(recorder.States()[0].actions, kScriptLoaded);
    EXPECT_FALSE(recorder.States()[0].acquisitionActive);

    // A relative path names a file of the current folder.
    ASSERT_TRUE(Succeeded(engine.LoadScript(workspace_.WriteScript().filename())));
    // The bare file name resolved in the workspace folder, current since the first load; this
    // script has no demo = True line, so it is not a demo.
    EXPECT_EQ(engine.ScriptPath().parent_path(), workspace_.folder());
    EXPECT_FALSE(engine.IsDemo());
    // A second successful load adds another state change even though the flags are the same.
    EXPECT_EQ(recorder.States().size(), 2u);
}

TEST_F(ScriptEngineTest, AFailedLoadLeavesTheStateAndTheScriptAsTheyWere) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    const fs::path first =
        workspace_.WriteScript("return image, [(zrb.Point2D(0, 0), 'first')]", "demo = True");
    ASSERT_TRUE(Succeeded(engine.LoadScript(first)));
    const auto device = engine.Device();
    const auto stream = engine.Stream();
    // A script elsewhere that fails once its folder is the current one.
    const TestSupport::ScratchFolder elsewhere("quillbay-elsewhere");
    // A file with only an import has no ZrbVisionScript class, and the expected error below names
    // that class.
    TestSupport::writeFile(elsewhere / "no_class.py", "import zrb\n");

    // Each script is paired with text its load error must contain: a folder that cannot be
    // entered, a module that does not exist, an open_device that raises, an open_stream that
    // returns the device itself, and a file without the script class.
    const struct {
        fs::path script;
        const char* error;
    } failures[] = {
        {"/no such folder/script.py", "current_path(const path&)"},
        {workspace_.folder() / "missing_script.py", "No module named 'missing_script'"},
        {workspace_.WriteScript("return image, []",
                                "def open_device(self):\n"
                                "    raise RuntimeError('camera unplugged')"),
         "RuntimeError: camera unplugged"},
        {workspace_.WriteScript("return image, []",
                                "def open_stream(self, device):\n"
                                "    return device"),
         "is not a stream"},
        {elsewhere / "no_class.py", "ZrbVisionScript"},
    };
    // After every failure the first script must still be fully in effect: no new state, the same
    // flags, path, device, stream and current folder, and a snap still runs its process.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.script);
        const auto loaded = engine.LoadScript(failure.script);
        ASSERT_FALSE(loaded);
        EXPECT_THAT(loaded.error().message, HasSubstr(failure.error));
        EXPECT_EQ(recorder.States().size(), 1u);
        EXPECT_EQ(engine.Actions(), kScriptLoaded);
        EXPECT_EQ(engine.ScriptPath(), first);
        EXPECT_TRUE(engine.IsDemo());
        EXPECT_EQ(engine.Device(), device);
        EXPECT_EQ(engine.Stream(), stream);
        // The script that stays loaded keeps its folder for its relative paths.
        EXPECT_EQ(fs::current_path(), workspace_.folder());
        EXPECT_EQ(SnapLabel(recorder), L"first");
    }
}

// Create Script proposes one file name for every workspace, and scripts are
// edited and opened again while the program runs.
TEST_F(ScriptEngineTest, EachLoadRunsTheFileItNamesAsItIsNow) {
    // Every script here is named zrb_vision_app.py and imports a module named helper, so only the
    // label shows which file and which helper a load actually ran.
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    const ScriptWorkspace second;
    const ScriptWorkspace third;
    // Each workspace has a helper module of the same name, and a script of
    // the same name whose label comes from it.
    const auto write = [](const ScriptWorkspace& workspace, const char* name, const char* process) {
        TestSupport::writeFile(workspace.folder() / "helper.py",
                               std::string("NAME = '") + name + "'\n");
        return workspace.WriteScriptNamed("zrb_vision_app.py", process);
    };
    // %s receives the Python expression for the label; helper.NAME.upper() and helper.NAME.lower()
    // have the same length, so the edited scripts keep the same size.
    constexpr const char* kLabel = "import helper\nreturn image, [(zrb.Point2D(0, 0), %s)]";
    const auto process = [&](const char* expression) {
        // The template with the longest expression used here is well under 128 bytes; snprintf
        // would truncate rather than overflow.
        char text[128];
        std::snprintf(text, sizeof text, kLabel, expression);
        return std::string(text);
    };
    const fs::path first = write(workspace_, "first", process("helper.NAME").c_str());
    const fs::path other = write(second, "second", process("helper.NAME").c_str());

    ASSERT_TRUE(Succeeded(engine.LoadScript(first)));
    EXPECT_EQ(SnapLabel(recorder), L"first");
    ASSERT_TRUE(Succeeded(engine.LoadScript(other)));
    EXPECT_EQ(SnapLabel(recorder), L"second");

    // Edited (to a text of the same size, within the same second) and
    // opened again: the new code.
    second.WriteScriptNamed("zrb_vision_app.py", process("helper.NAME.upper()"));
    // Same path, same size and probably the same timestamp: only the content differs, so "SECOND"
    // shows that the text was read again.
    ASSERT_TRUE(Succeeded(engine.LoadScript(other)));
    EXPECT_EQ(SnapLabel(recorder), L"SECOND");
    // Going back to lower() gives "second" again, so a second edit is picked up as well.
    second.WriteScriptNamed("zrb_vision_app.py", process("helper.NAME.lower()"));
    ASSERT_TRUE(Succeeded(engine.LoadScript(other)));
    EXPECT_EQ(SnapLabel(recorder), L"second");

    // A script of that name that fails to open its device leaves the one
    // loaded before importing its own helper again.
    TestSupport::writeFile(third.folder() / "helper.py", "NAME = 'third'\n");
    const fs::path failing =
        third.WriteScriptNamed("zrb_vision_app.py", "return image, []",
                               "def open_device(self):\n    raise RuntimeError('no camera')");
    EXPECT_FALSE(engine.LoadScript(failing));
    EXPECT_EQ(SnapLabel(recorder), L"second");

    // Loading the first script again brings back its own helper, so the label is "first".
    ASSERT_TRUE(Succeeded(engine.LoadScript(first)));
    EXPECT_EQ(SnapLabel(recorder), L"first");
}

TEST_F(ScriptEngineTest, ASingleImageComesWithZeroStatisticsAndItsProcessingTime) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    // The 20 ms sleep gives a lower bound for the processing time, and the point's x is the image
    // width.
    const fs::path script = workspace_.WriteScript(
        "import time\n"
        "time.sleep(0.02)\n"
        "return image, [(zrb.Point2D(image.width, 1), 'size')]");
    ASSERT_TRUE(Succeeded(engine.LoadScript(script)));
    ASSERT_TRUE(Succeeded(engine.Snap()));

    const auto results = recorder.Results();
    ASSERT_EQ(results.size(), 1u);
    const auto& result = *results[0];
    ASSERT_NE(result.acquisition, nullptr);
    ASSERT_NE(result.acquisition->image, nullptr);
    EXPECT_EQ(result.acquisition->image->Width(), ScriptWorkspace::kWidth);
    // A single image is not part of an acquisition run, so the image count, data rate and frame
    // rate are all zero.
    EXPECT_EQ(result.acquisition->imageCount, 0u);
    EXPECT_EQ(result.acquisition->dataRateSample, 0u);
    EXPECT_EQ(result.acquisition->fpsSample, 0.0);
    // The processed image is the acquired one, the same pointer.
    EXPECT_EQ(result.image, result.acquisition->image);
    // The script's one tuple becomes one item, with its label and its point (kWidth, 1).
    EXPECT_EQ(result.items, (std::vector<ResultItem>{{{}, L"size", {ScriptWorkspace::kWidth, 1}}}));
    // At least the 20 ms sleep in microseconds; the 5 s ceiling would catch a wrong unit, since 20
    // ms in nanoseconds is 20,000,000.
    EXPECT_GE(result.processingTimeUs, 20'000u);
    EXPECT_LT(result.processingTimeUs, 5'000'000u);

    // Nothing changed, and the stream is left aborted.
    EXPECT_EQ(recorder.States().size(), 1u);
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
    EXPECT_FALSE(engine.Stream()->IsRunning());

    // Without a result callback the image is still processed.
    engine.SetResultCallback(nullptr);
    EXPECT_TRUE(engine.Snap());
    EXPECT_EQ(recorder.Results().size(), 1u);
}

// A raising script and a throwing result callback both come back as the error of Snap itself, and
// nothing reaches the error callback.
TEST_F(ScriptEngineTest, SingleImageFailuresAreTheOperationsError) {
    EngineRecorder recorder;
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(
        Succeeded(engine.LoadScript(workspace_.WriteScript("raise ValueError('too dark')"))));
    EXPECT_THAT(ErrorText(engine.Snap()), HasSubstr("ValueError: too dark"));

    ASSERT_TRUE(Succeeded(engine.LoadScript(workspace_.WriteScript())));
    engine.SetResultCallback([](const auto&) { throw std::runtime_error("model is full"); });
    // The exception's what() text becomes the snap's error unchanged.
    EXPECT_EQ(ErrorText(engine.Snap()), "model is full");
    EXPECT_FALSE(engine.Stream()->IsRunning());
    EXPECT_TRUE(recorder.Errors().empty());
}

TEST_F(ScriptEngineTest, ASingleImageThatDoesNotComeTimesOut) {
    // The slow camera sends no image within the 200 ms timeout set below.
    const ScriptWorkspace slow({.framesPerSecond = ScriptWorkspace::kSlowCamera});
    EngineOptions options;
    options.timing.waitTimeout = std::chrono::milliseconds(200);
    EngineRecorder recorder(options);
    ScriptEngine& engine = recorder.engine();
    ASSERT_TRUE(Succeeded(engine.LoadScript(slow.WriteScript())));
    // The message is WaitTimeoutMessage for the 200 ms timeout, and afterwards the stream is
    // stopped with no result and the state unchanged.
    EXPECT_EQ(ErrorText(engine.Snap()), "timeout during wait after 0.2 seconds");
    EXPECT_FALSE(engine.Stream()->IsRunning());
    EXPECT_TRUE(recorder.Results().empty());
    EXPECT_EQ(engine.Actions(), kScriptLoaded);
}

}  // namespace
