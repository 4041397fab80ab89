// Streams whose images come from GStreamer: a pipeline's source part or a
// video file named in the mock layer's description, and the webcams that
// discovery lists. Sources here are videotestsrc and short video files the
// tests write; there is no webcam on a test machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_test_support.h"
#include "kit_test/mock_workspace.h"
#include "kit_test/video_clip.h"
#include "test_support/processes.h"

using namespace Contracts::Kit::Test;

namespace {

// The outcome of one wait. status stays -1 until the wait answers. composite owns the image when
// the wait succeeds. error holds the recorded error text only when the status is negative.
struct Waited {
    int32_t status = -1;
    Handle composite;
    std::string error;
};

// Waits up to timeoutMs (10 s by default) for the stream's next image. A non-negative status other
// than ZRCDRIVER_WAIT_OK, such as ZRCDRIVER_WAIT_ABORT, leaves error empty.
Waited waitFor(void* stream, int64_t timeoutMs = 10000) {
    Waited waited;
    waited.status = ZRCDriverStreamWait(stream, timeoutMs, waited.composite.out());
    if (waited.status < 0) {
        waited.error = readRecordedError().text;
    }
    return waited;
}

// The samples of a plane, row after row.
std::vector<int> samplesOf(void* image, int32_t index) {
    const int32_t width = ZRCImgWidth(image);
    // The data type of plane 0 sets the sample size used for the plane that is read.
    const bool wide = ZRCImgPlaneDataType(image, 0) == ZRCIMG_DT_UINT16;
    const auto count = static_cast<size_t>(width) * ZRCImgHeight(image);
    std::vector<uint8_t> bytes(count * (wide ? 2 : 1));
    const int32_t sample = wide ? 2 : 1;
    // Reads the plane tightly packed, with samples of 1 or 2 bytes and rows width * sample bytes
    // apart. bytes therefore holds width * height samples with no padding; for example, a 64 x 16
    // Mono16 image needs 2048 bytes.
    EXPECT_EQ(ZRCImgReadPlane(image, index, bytes.data(), sample, width * sample), 0)
        << readRecordedError().text;
    std::vector<int> samples(count);
    for (size_t i = 0; i < count; ++i) {
        // Two-byte samples are put together low byte first: bytes 0xFF, 0xFF give 65535, and bytes
        // 0x34, 0x12 give 0x1234.
        samples[i] = wide ? bytes[2 * i] | bytes[2 * i + 1] << 8 : bytes[i];
    }
    return samples;
}

// Fixture for one mock device of interface "Pipelines". open writes the device's description into
// the workspace and opens it, and take and startError then work on its stream. A test may call
// open again to replace both handles.
class PipelineTest : public ::testing::Test {
protected:
    // Opens the device of a description whose one device has the given
    // members and whose one stream has the given members.
    void open(const std::string& deviceMembers, const std::string& streamMembers) {
        // Members are pasted into the JSON as they are, so each argument must be a comma-separated
        // list of members without braces, such as "PixelFormat": "Mono8".
        workspace.write(
            "ZRMockTL.json",
            R"({ "Interfaces": [ { "ID": "Pipelines", "Devices": [ { "ID": "Device0", )" +
                deviceMembers + R"(, "Streams": [ { "ID": "Stream0", )" + streamMembers +
                " } ] } ] } ] }");
        // By its token: without discovery's wait for cameras.
        device = Handle();
        // The token joins the mock layer's file name, the interface ID and the device ID of the
        // description written above.
        ASSERT_EQ(ZRCDriverOpenDevice("ZRMockTL.cti::Pipelines::Device0", device.out()), 0)
            << readRecordedError().text;
        stream = streamOf(device.get());
    }

    // Starts the stream and takes images until a wait fails or count came.
    std::vector<Handle> take(int count, std::string* failure = nullptr) {
        std::vector<Handle> images;
        // Fewer than count images come back when a wait fails. failure then holds that wait's
        // error text, which is empty when the status was non-negative but not OK.
        while (static_cast<int>(images.size()) < count) {
            Waited waited = waitFor(stream.get());
            if (waited.status != ZRCDRIVER_WAIT_OK) {
                if (failure != nullptr) {
                    *failure = waited.error;
                }
                break;
            }
            // The composite is moved, so the returned handles own the images.
            images.push_back(std::move(waited.composite));
        }
        return images;
    }

    // Expects the start to fail and returns the error it recorded, so that a test can check its
    // text.
    std::string startError() {
        EXPECT_LT(ZRCDriverAcquisitionStart(stream.get()), 0);
        return readRecordedError().text;
    }

    MockWorkspace workspace;
    Handle device;
    Handle stream;
};

// Each case opens a fresh device whose pipeline makes a 40 x 30 solid frame in the case's source
// format. It then checks that the stream turns the frame into the device's pixel format and size,
// with the right byte count and every sample of every plane.
TEST_F(PipelineTest, FramesBecomeThePixelFormatAndSizeOfTheDevice) {
    // Solid colours (0xAARRGGBB) of a 40 x 30 source: blue tells the
    // planes R, G, B apart, white the full range of a mono plane.
    struct Case {
        const char* device;
        const char* source;  // format and colour of the source
        int32_t width, height;
        std::vector<int> samples;  // of each plane
    };
    for (const Case& c : {
             Case{R"("PixelFormat": "Mono8")", "ARGB foreground-color=0xffffffff", 40, 30, {255}},
             Case{R"("PixelFormat": "Mono16", "Width": 64, "Height": 16)",
                  "ARGB foreground-color=0xffffffff",
                  64,
                  16,
                  {65535}},
             Case{R"("PixelFormat": "RGB8", "Width": 20, "Height": 10)",
                  "ARGB foreground-color=0xff0000ff",
                  20,
                  10,
                  {0, 0, 255}},
             // Rows GStreamer pads to four bytes: copied row by row.
             Case{R"("PixelFormat": "RGB8", "Width": 41, "Height": 31)",
                  "I420 foreground-color=0xffff0000",
                  41,
                  31,
                  {255, 0, 0}},
             // The aspect ratio gives the other side.
             Case{R"("Width": 80)", "ARGB foreground-color=0xff000000", 80, 60, {0}},
         }) {
        SCOPED_TRACE(std::string(c.device) + " " + c.source);
        const std::string source = c.source;
        // The source splits at its first space. "ARGB foreground-color=0xffffffff" gives format
        // ARGB plus the colour property, so the pipeline reads "videotestsrc pattern=solid-color
        // foreground-color=0xffffffff ! video/x-raw,width=40,height=30,format=ARGB".
        const std::string format = source.substr(0, source.find(' '));
        open(c.device, R"("Pipeline": "videotestsrc pattern=solid-color )" +
                           source.substr(source.find(' ') + 1) +
                           " ! video/x-raw,width=40,height=30,format=" + format + "\"");
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
        Waited waited = waitFor(stream.get());
        ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
        void* image = waited.composite.get();
        const auto planes = static_cast<int32_t>(c.samples.size());
        // Only the Mono16 case expects a sample above 255, so it alone expects 16-bit data.
        const bool wide = c.samples[0] > 255;
        EXPECT_EQ(ZRCImgWidth(image), c.width);
        EXPECT_EQ(ZRCImgHeight(image), c.height);
        ASSERT_EQ(ZRCImgPlaneCount(image), planes);
        EXPECT_EQ(ZRCImgPlaneDataType(image, 0), wide ? ZRCIMG_DT_UINT16 : ZRCIMG_DT_UINT8);
        // The bytes filled are width * height * planes * sample size: 64 * 16 * 1 * 2 = 2048 for
        // Mono16, and 20 * 10 * 3 * 1 = 600 for the first RGB8 case.
        EXPECT_EQ(integerOf(image, "VinBuffer", "SizeFilled"),
                  int64_t{c.width} * c.height * planes * (wide ? 2 : 1));
        // Solid, of the colour's value (scaled 16-bit samples within a little).
        const int tolerance = wide ? 256 : 3;
        // The lowest and highest sample of a plane must both lie near the expected value, which
        // shows that the whole plane is solid without checking each sample.
        for (int32_t p = 0; p < planes; ++p) {
            const auto samples = samplesOf(image, p);
            const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
            EXPECT_NEAR(*low, c.samples[p], tolerance) << "plane " << p;
            EXPECT_NEAR(*high, c.samples[p], tolerance) << "plane " << p;
        }
        ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    }
}

// Height 15 is written before the first start. With the 4:3 aspect of the 40 x 30 source, the
// width follows as 20, and both show in the first image.
TEST_F(PipelineTest, AWrittenSizeScalesTheFramesFromTheNextStart) {
    open(R"("PixelFormat": "Mono8")",
         R"("Pipeline": "videotestsrc ! video/x-raw,width=40,height=30")");
    setText(device.get(), "Device", "Height", L"15");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    Waited waited = waitFor(stream.get());
    ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
    EXPECT_EQ(ZRCImgWidth(waited.composite.get()), 20);
    EXPECT_EQ(ZRCImgHeight(waited.composite.get()), 15);
}

// Each test of this fixture has a five-frame, 32 x 24 clip.avi in its workspace before it opens a
// device.
class VideoFileTest : public PipelineTest {
protected:
    static constexpr int kFrames = 5;

    // The workspace is the current folder, so descriptions name the clip by its relative path.
    void SetUp() override { writeVideoClip(workspace.folder() / "clip.avi", kFrames, 32, 24); }

    // The planes of each image.
    static std::vector<std::vector<int>> contents(const std::vector<Handle>& images) {
        std::vector<std::vector<int>> result;
        for (const Handle& image : images) {
            // Only plane 0 is kept, so for RGB8 the frames are compared by red alone.
            result.push_back(samplesOf(image.get(), 0));
        }
        return result;
    }
};

// Each of two runs asks for one image more than the clip has. The sixth wait must fail, naming end
// of stream and the file, and a further wait must still fail until the next start.
TEST_F(VideoFileTest, AFileWithoutLoopEndsAfterItsFramesInOrder) {
    open(R"("AcquisitionFrameRate": 0)", R"("VideoFile": "clip.avi", "Loop": false)");
    std::vector<std::vector<int>> runs[2];
    for (auto& run : runs) {
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
        std::string failure;
        const auto images = take(kFrames + 1, &failure);
        ASSERT_EQ(images.size(), static_cast<size_t>(kFrames)) << failure;
        EXPECT_NE(failure.find("end of stream"), std::string::npos) << failure;
        EXPECT_NE(failure.find("clip.avi"), std::string::npos) << failure;
        // Until the next start.
        EXPECT_LT(waitFor(stream.get(), 100).status, 0);
        run = contents(images);
        ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    }
    // The ball moves from frame to frame; every start begins at frame 0.
    for (int i = 1; i < kFrames; ++i) {
        EXPECT_NE(runs[0][i], runs[0][i - 1]) << "frame " << i;
    }
    // Equal runs show that the second start read the file again from its first frame.
    EXPECT_EQ(runs[0], runs[1]);
}

// Without "Loop" the clip repeats, giving 11 images. Images 5 to 9 must equal images 0 to 4, and
// image 1 must differ from image 0 so that the equality is not that of a still picture.
TEST_F(VideoFileTest, AFileLoopsByDefaultStartingAgainAtItsFirstFrame) {
    open(R"("AcquisitionFrameRate": 0, "PixelFormat": "RGB8")", R"("VideoFile": "clip.avi")");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    std::string failure;
    const auto images = contents(take(2 * kFrames + 1, &failure));
    ASSERT_EQ(images.size(), static_cast<size_t>(2 * kFrames + 1)) << failure;
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(images[i + kFrames], images[i]) << "frame " << i;
    }
    EXPECT_NE(images[1], images[0]);
}

TEST_F(VideoFileTest, AFileAtItsFrameRateDropsNothingForAQuickConsumer) {
    // Unlike the tests above, this device sets no AcquisitionFrameRate. Taking all five frames
    // without pause must leave StreamLostFrameCount at 0.
    open("\"Model\": \"Player\"", R"("VideoFile": "clip.avi", "Loop": false)");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    std::string failure;
    EXPECT_EQ(take(kFrames + 1, &failure).size(), static_cast<size_t>(kFrames)) << failure;
    EXPECT_NE(failure.find("end of stream"), std::string::npos) << failure;
    EXPECT_EQ(integerOf(stream.get(), "TLDatastream", "StreamLostFrameCount"), 0);
}

// Each broken source must fail with its cause in the text. The failure comes either from the start
// or, when the start succeeds, from the first wait, which must then give no image.
TEST_F(PipelineTest, FailuresNameTheirCauseAtTheStartOrTheNextWait) {
    // notes.avi exists but holds text, so its failure comes from reading the file rather than from
    // finding it.
    workspace.write("notes.avi", "not a video at all");
    struct Case {
        const char* stream;
        const char* message;
    };
    for (const Case& c : {
             Case{R"("Pipeline": "videotestsrc ! nosuchelement_zr")", "nosuchelement_zr"},
             Case{R"("Pipeline": "videotestsrc ! ! fakesink")", "syntax error"},
             Case{R"("Pipeline": "videotestsrc ! video/x-bayer")",
                  "can't handle caps video/x-bayer"},
             Case{R"("VideoFile": "missing/clip.avi")", "missing/clip.avi does not exist"},
             Case{R"("VideoFile": "notes.avi")", "notes.avi"},
         }) {
        SCOPED_TRACE(c.stream);
        open(R"("AcquisitionFrameRate": 0)", c.stream);
        std::string failure;
        if (ZRCDriverAcquisitionStart(stream.get()) < 0) {
            failure = readRecordedError().text;
        } else {
            EXPECT_TRUE(take(1, &failure).empty());
        }
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        // Abort ends whatever run the case left before the next case opens a new device. Its
        // status is not checked, since the start may have failed.
        ZRCDriverAcquisitionAbort(stream.get());
    }
}

// A description that names more than one source, or a Loop that is not a boolean, must be refused
// at open. The error must name the file, the device and the stream.
TEST_F(PipelineTest, AStreamTakesOneSourceAndLoopIsTrueOrFalse) {
    struct Case {
        const char* stream;
        const char* message;
    };
    for (
        const Case& c : {
            Case{
                R"("Pipeline": "videotestsrc", "VideoFile": "clip.avi")",
                R"(stream "Stream0" takes one of "ImageDirectoryPath", "Pipeline" and "VideoFile")"},
            Case{R"("ImageDirectoryPath": "images", "Pipeline": "videotestsrc")",
                 R"(stream "Stream0" takes one of)"},
            Case{R"("VideoFile": "clip.avi", "Loop": "yes")",
                 R"(stream "Stream0" "Loop" must be true or false)"},
        }) {
        // The description is written here rather than through open, whose ASSERT would stop the
        // test at the refusal the case expects. The device has no members besides its ID and
        // Streams.
        workspace.write("ZRMockTL.json",
                        R"({ "Interfaces": [ { "ID": "Pipelines", "Devices": [ { "ID": "Device0", )"
                        R"("Streams": [ { "ID": "Stream0", )" +
                            std::string(c.stream) + " } ] } ] } ] }");
        Handle refused;
        EXPECT_LT(ZRCDriverOpenDevice("ZRMockTL.cti::Pipelines::Device0", refused.out()), 0);
        const std::string error = readRecordedError().text;
        EXPECT_NE(error.find(std::string("ZRMockTL.json: device \"Device0\" ") + c.message),
                  std::string::npos)
            << error;
    }
}

// identity error-after=20 makes GStreamer's identity element fail after 20 buffers. The 40 waits
// must therefore end early with at least one image and the element's message, and after a stop a
// new start must run again.
TEST_F(PipelineTest, AStreamThatFailsMidWayEndsTheRunWithGStreamersMessage) {
    open(R"("AcquisitionFrameRate": 0)",
         R"("Pipeline": "videotestsrc ! video/x-raw,width=16,height=8 ! identity error-after=20")");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    std::string failure;
    const auto images = take(40, &failure);
    EXPECT_GE(images.size(), 1u);
    EXPECT_LT(images.size(), 40u);
    EXPECT_NE(failure.find("identity0: "), std::string::npos) << failure;
    EXPECT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    // A new start runs again.
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    EXPECT_EQ(waitFor(stream.get()).status, ZRCDRIVER_WAIT_OK);
}

// Runs twenty cycles of start, one image and abort on a live 200 frames-per-second source. After
// each abort, a wait with a zero timeout must report ZRCDRIVER_WAIT_ABORT.
TEST_F(PipelineTest, ALiveSourceRunsUntilStoppedAndLeavesNoThreadBehind) {
    open(
        R"("PixelFormat": "Mono16")",
        R"("Pipeline": "videotestsrc is-live=true ! video/x-raw,width=16,height=8,framerate=200/1")");
    std::size_t afterFirst = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
        Waited waited = waitFor(stream.get());
        ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
        ASSERT_EQ(ZRCDriverAcquisitionAbort(stream.get()), 0);
        EXPECT_EQ(waitFor(stream.get(), 0).status, ZRCDRIVER_WAIT_ABORT);
        // Ended streaming threads go back to GLib's pool of idle threads,
        // which keeps a few for reuse.
        if (cycle == 0) {
            // The baseline is taken after the first cycle, when GLib's pool already holds its idle
            // threads. A later count above it means that threads of earlier runs were left behind.
            afterFirst = TestSupport::threadCount();
        }
        EXPECT_LE(TestSupport::threadCount(), afterFirst) << "cycle " << cycle;
    }
}

// The workspace makes a scratch folder current for discovery. On a machine without webcams, no
// listed entry may come from the GStreamer transport layer.
TEST(WebcamTest, WithoutWebcamsDiscoveryListsNone) {
    MockWorkspace workspace;
    Handle discovery;
    ASSERT_EQ(ZRCDriverDiscover(0, discovery.out()), 0) << readRecordedError().text;
    size_t count = 0;
    ASSERT_EQ(ZRCDriverDiscoveryCount(discovery.get(), &count), 0);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_NE(discoveryInfo(discovery.get(), i, ZRCDRIVER_INFO_TRANSPORT_LAYER_ID),
                  "GStreamer");
    }
}

// A device path that does not exist is refused at open, with the path in the error. /dev/null
// exists, so its device opens with interface V4L2 from the token, and only the start fails, naming
// v4l2src and the path.
TEST(WebcamTest, ATokenOpensTheDeviceItNamesAndItsStartTellsWhyItCannotRun) {
    MockWorkspace workspace;
    Handle gone;
    EXPECT_LT(ZRCDriverOpenDevice("GStreamer::V4L2::/dev/zr-no-such-video", gone.out()), 0);
    EXPECT_NE(readRecordedError().text.find("/dev/zr-no-such-video"), std::string::npos);

    // There, but no capture device.
    Handle device;
    ASSERT_EQ(ZRCDriverOpenDevice("GStreamer::V4L2::/dev/null", device.out()), 0)
        << readRecordedError().text;
    EXPECT_EQ(twoCallText<char>([&](char* buffer, size_t* size) {
                  return ZRCDriverDeviceInfo(device.get(), ZRCDRIVER_INFO_INTERFACE_ID, buffer,
                                             size);
              }),
              "V4L2");
    Handle stream = streamOf(device.get());
    ASSERT_LT(ZRCDriverAcquisitionStart(stream.get()), 0);
    const std::string error = readRecordedError().text;
    EXPECT_NE(error.find("v4l2src"), std::string::npos) << error;
    EXPECT_NE(error.find("/dev/null"), std::string::npos) << error;
}

}  // namespace
