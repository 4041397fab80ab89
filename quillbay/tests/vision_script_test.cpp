/*
 * Tests VisionScript against scripts written into a workspace with a mock camera: loading, taking
 * over the device and stream the template opens, reading demo, keeping the earlier script when a
 * load fails, and turning what process returns into an image and result items or an error text.
 * The fixture's Load must run before Acquire, since Acquire uses the stream Load stored in
 * stream_. Python is reached through ScriptCalls, and one test replaces a single entry of it to
 * fake the image the extension module hands back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ZRCImg.h"
#include "quillbay/vision_script.h"
#include "support/outcome_assertions.h"
#include "support/script_test.h"
#include "test_support/files.h"
#include "zrb/driver/multi_part_image.h"

namespace {

using namespace Quillbay;
using namespace Quillbay::Test;
using ::testing::HasSubstr;
using Zrb::Driver::ImageStream;
using Zrb::Driver::MultiPartImage;

class VisionScriptTest : public ScriptTest {
protected:
    // Loads the script and opens its stream, which the test keeps.
    void Load(VisionScript& script, const std::filesystem::path& file) {
        // Each step needs the one before: OpenStream takes the device OpenDevice returned, and
        // both fail with "no script loaded" until Load has succeeded.
        ASSERT_TRUE(Succeeded(script.Load(file)));
        auto device = script.OpenDevice();
        ASSERT_TRUE(Succeeded(device));
        auto stream = script.OpenStream(device.value());
        ASSERT_TRUE(Succeeded(stream));
        stream_ = std::move(stream).value();
    }

    // The next image of the stream the script opened.
    std::shared_ptr<Zrb::Image> Acquire() {
        // Start, one wait of at most five seconds, then Abort, so each call starts the stream
        // afresh and leaves it stopped; on a timeout the status check fails and the returned image
        // is null.
        stream_->Start();
        Zrb::WaitResult waited = stream_->WaitFor(5.0);
        stream_->Abort();
        EXPECT_EQ(waited.status, Zrb::WaitStatus::Ok);
        return waited.image;
    }

    // The first item's label of what the script made of an image.
    std::wstring FirstLabel(VisionScript& script, const std::shared_ptr<Zrb::Image>& image) {
        auto output = script.Process(image);
        // ADD_FAILURE does not end the test, so loops over cases go on and compare the empty label
        // returned here.
        if (!output || output.value().items.empty()) {
            ADD_FAILURE() << "no item: " << ErrorText(output);
            return {};
        }
        return output.value().items.front().label;
    }

    // Shared by Load and Acquire, so the stream outlives the Load call that opened it.
    std::shared_ptr<ImageStream> stream_;
};

TEST_F(VisionScriptTest, TakesOverTheDeviceAndStreamTheTemplateOpens) {
    VisionScript script;
    // Before any load, every call fails with the text RequireLoaded throws.
    EXPECT_FALSE(script.IsLoaded());
    EXPECT_EQ(ErrorText(script.OpenDevice()), "no script loaded");

    ASSERT_TRUE(Succeeded(script.Load(workspace_.WriteScript())));
    EXPECT_TRUE(script.IsLoaded());
    auto device = script.OpenDevice();
    ASSERT_TRUE(Succeeded(device));
    ASSERT_EQ(device.value()->StreamCount(), 1u);
    auto stream = script.OpenStream(device.value());
    ASSERT_TRUE(Succeeded(stream));
    // The very stream of the device, as the script took it.
    EXPECT_EQ(stream.value()->Handle(), device.value()->Stream(0)->Handle());

    // Stored so Acquire can start the stream; the image must have the workspace's 32 x 24 size.
    stream_ = stream.value();
    const auto image = Acquire();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), ScriptWorkspace::kWidth);
    EXPECT_EQ(image->Height(), ScriptWorkspace::kHeight);
}

TEST_F(VisionScriptTest, ReadsDemoFromTheClassWhenItHasOne) {
    const struct {
        const char* classLines;
        bool demo;
    } cases[] = {{"", false}, {"demo = False", false}, {"demo = True", true}, {"demo = 1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classLines);
        // A fresh script per case, so no case sees the demo of the one before.
        VisionScript script;
        ASSERT_TRUE(
            Succeeded(script.Load(workspace_.WriteScript("return image, []", c.classLines))));
        EXPECT_EQ(script.IsDemo(), c.demo);
    }
}

TEST_F(VisionScriptTest, AFailedLoadKeepsThePreviousScript) {
    VisionScript script;
    Load(script,
         workspace_.WriteScript("return image, [(zrb.Point2D(0, 0), 'first')]", "demo = True"));
    const auto image = Acquire();

    // Loads that fail at different steps: a file that is not there fails at the import, this one
    // at the class lookup, the next at parsing, and the last case raises on every instance
    // attribute, so Load fails when it fetches open_device.
    TestSupport::writeFile(workspace_.folder() / "no_class_script.py", "x = 1\n");
    TestSupport::writeFile(workspace_.folder() / "broken_script.py", "class ZrbVisionScript(:\n");
    const struct {
        std::filesystem::path file;
        const char* error;
    } failures[] = {
        {workspace_.folder() / "missing_script.py", "No module named 'missing_script'"},
        {workspace_.folder() / "no_class_script.py", "has no attribute 'ZrbVisionScript'"},
        {workspace_.folder() / "broken_script.py", "SyntaxError"},
        {workspace_.WriteScript("return image, []",
                                "def __getattribute__(self, name):\n"
                                "    raise RuntimeError('no ' + name)"),
         "RuntimeError: no open_device"},
    };
    // After each failed load the earlier script must still answer as before: loaded, demo, its
    // process labelling 'first', and OpenDevice.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.file);
        const auto loaded = script.Load(failure.file);
        ASSERT_FALSE(loaded);
        EXPECT_THAT(loaded.error().message, HasSubstr(failure.error));
        EXPECT_TRUE(script.IsLoaded());
        EXPECT_TRUE(script.IsDemo());
        EXPECT_EQ(FirstLabel(script, image), L"first");
        EXPECT_TRUE(script.OpenDevice());
    }
}

// One case of the parameterised test: with error null the call must succeed with exactly these
// items, else the message must contain error.
struct ProcessCase {
    const char* name;
    const char* body;
    std::vector<ResultItem> items;  // when it succeeds
    const char* error = nullptr;    // a part of the error text when it fails
};

class ProcessResults : public VisionScriptTest,
                       public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(ProcessResults, OfTheScriptsReturnValue) {
    const ProcessCase& c = GetParam();
    VisionScript script;
    Load(script, workspace_.WriteScript(c.body));
    const auto image = Acquire();
    auto output = script.Process(image);
    // A failing case checks only the message; items is not looked at.
    if (c.error != nullptr) {
        ASSERT_FALSE(output);
        EXPECT_THAT(output.error().message, HasSubstr(c.error));
        return;
    }
    ASSERT_TRUE(Succeeded(output));
    // Handing back the given image must return the very same object, not a new wrap of its handle.
    EXPECT_EQ(output.value().image, image);
    EXPECT_EQ(output.value().items, c.items);
}

// Test names come from each case's name. In two_and_three_elements the two-element item gets the
// default box {0, 0, 0, 0} with position {1, 2}, the three-element one box {5, 6, 7, 8}, label
// "box" and position {3.5, 4}. The four-element item fails the whole call even after a good one,
// so no partial list comes back.
INSTANTIATE_TEST_SUITE_P(
    Script, ProcessResults,
    ::testing::Values(
        ProcessCase{"image_and_empty_list", "return image, []", {}},
        ProcessCase{"two_and_three_elements",
                    "return image, [(zrb.Point2D(1, 2), 'label'),\n"
                    "               (zrb.Point2D(3.5, 4), 'box', zrb.RectLT(5, 6, 7, 8))]",
                    {{{0, 0, 0, 0}, L"label", {1, 2}}, {{5, 6, 7, 8}, L"box", {3.5, 4}}}},
        ProcessCase{"label_beyond_ascii",
                    "return image, [(zrb.Point2D(0, 0), 'Gr\u00f6\u00dfe \U0001F600')]",
                    {{{}, L"Gr\u00f6\u00dfe \U0001F600", {}}}},
        ProcessCase{"three_values", "return image, [], None", {}, "wrong number of return values"},
        ProcessCase{"one_value", "return (image,)", {}, "wrong number of return values"},
        ProcessCase{"one_element",
                    "return image, [(zrb.Point2D(1, 2),)]",
                    {},
                    "unsupported number of result elements"},
        ProcessCase{"four_elements_after_a_good_one",
                    "return image, [(zrb.Point2D(1, 2), 'fine'),\n"
                    "               (zrb.Point2D(1, 2), 'a', zrb.RectLT(0, 0, 1, 1), 'b')]",
                    {},
                    "unsupported number of result elements"},
        // Conversions the extension module refuses fail with its text.
        ProcessCase{"none", "return None", {}, "NoneType"},
        ProcessCase{"no_image", "return 'picture', []", {}, "is not an image"},
        ProcessCase{
            "label_no_text", "return image, [(zrb.Point2D(1, 2), 42)]", {}, "is not a string"},
        ProcessCase{
            "raises", "raise ValueError('no object found')", {}, "ValueError: no object found"}),
    [](const auto& info) { return std::string(info.param.name); });

// The streamed image and one made here must reach Python with different type codes, as Process
// picks the wrap type by whether the image is a MultiPartImage.
TEST_F(VisionScriptTest, HandsImagesToPythonWithTheirTypeCode) {
    VisionScript script;
    Load(script,
         workspace_.WriteScript("return image, [(zrb.Point2D(0, 0), hex(image._kit_type))]"));
    EXPECT_EQ(FirstLabel(script, Acquire()), L"0x1000004");

    Zrb::KitHandle plain;
    // A plain 8 x 4 single-channel 8-bit image the stream never saw; 0 is success, and Adopt takes
    // the reference out of plain.
    ASSERT_EQ(ZRCImgCreate(8, 4, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, plain.out()), 0);
    const auto image = Zrb::Image::Adopt(std::move(plain));
    auto output = script.Process(image);
    ASSERT_TRUE(Succeeded(output));
    EXPECT_EQ(output.value().items.at(0).label, L"0x1000003");
    EXPECT_EQ(output.value().image, image);
}

// image.copy() must come back over a new handle as a plain Zrb::Image with the input's width.
TEST_F(VisionScriptTest, ANewImageFromTheScriptComesBackAsAnImageOfItsOwn) {
    VisionScript script;
    Load(script, workspace_.WriteScript("return image.copy(), []"));
    const auto image = Acquire();
    auto output = script.Process(image);
    ASSERT_TRUE(Succeeded(output));
    const auto& copy = output.value().image;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Handle(), image->Handle());
    EXPECT_EQ(dynamic_cast<MultiPartImage*>(copy.get()), nullptr);
    EXPECT_EQ(copy->Width(), ScriptWorkspace::kWidth);
}

TEST_F(VisionScriptTest, ProcessingGivesBackEveryKitHandle) {
    VisionScript script;
    Load(script, workspace_.WriteScript(
                     "return image.copy(), [(zrb.Point2D(1, 2), 'a', zrb.RectLT(0, 0, 1, 1))]"));
    const auto image = Acquire();
    // The count is taken after one call, so only what later calls leave behind is measured; twenty
    // more calls, each making a copy, a point and a box, must leave the number of live handles
    // unchanged.
    ASSERT_TRUE(script.Process(image));
    const std::size_t live = ZRBLiveHandleCount();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(script.Process(image));
    }
    EXPECT_EQ(ZRBLiveHandleCount(), live);
}

// What the extension module never answers itself: the returned image
// converted to another type, or to a null handle.
enum class ImageAnswer { Real, OtherType, NullHandle };
// Read by the callback below while Process runs; the test sets it before each call.
std::atomic<ImageAnswer> imageAnswer{ImageAnswer::Real};

int32_t ToBufferWithFakedImages(void* object, int32_t* type, void* buffer, size_t* size) {
    const int32_t requested = *type;
    // The real conversion runs first, so every answer starts from what the extension module made.
    const int32_t status = ZRPYSObjToBuffer(object, type, buffer, size);
    // Only a successful request for an image into a buffer is changed; other types, requests
    // without a buffer and failures pass through as they are.
    if (status != 0 || requested != ZRPY_TYPE_IMAGE || buffer == nullptr ||
        imageAnswer == ImageAnswer::Real) {
        return status;
    }
    void** handle = static_cast<void**>(buffer);
    // The real image handle is released before it is overwritten, so the faked answer holds no
    // reference; OtherType then also reports the point type, which OutputImage refuses.
    ZRCImgRelease(*handle);
    *handle = nullptr;
    if (imageAnswer == ImageAnswer::OtherType) {
        *type = ZRPY_TYPE_POINT;
    }
    return status;
}

// Only objToBuffer is replaced; the cases follow OutputImage's checks: a non-image type gives
// "invalid image", a null handle "handle must not be null", and the real answer an empty error
// text.
TEST_F(VisionScriptTest, TheReturnedImageMustBeANonNullImage) {
    ScriptCalls calls;
    calls.objToBuffer = ToBufferWithFakedImages;
    VisionScript script(calls);
    Load(script, workspace_.WriteScript());
    const auto image = Acquire();
    const struct {
        ImageAnswer answer;
        const char* error;
    } cases[] = {{ImageAnswer::OtherType, "invalid image"},
                 {ImageAnswer::NullHandle, "handle must not be null"},
                 {ImageAnswer::Real, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        imageAnswer = c.answer;
        EXPECT_EQ(ErrorText(script.Process(image)), c.error);
    }
}

}  // namespace
