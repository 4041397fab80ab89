/*
 * Drives the mock camera driver end to end through its C API and checks what it delivers. The
 * fixture opens the first mock device, sets its size and frame rate as text nodes and takes its
 * data stream; each test then starts acquisition, waits for composites and inspects them through
 * the image and node-map entries. Frame pairs a wait status with a Handle that receives the
 * composite, and plane() reads one 8-bit plane back row by row. MockFilesTest first writes a mock
 * configuration into the workspace, so the device plays files from its images folder; those tests
 * cover name order, formats and the refusal of damaged or hostile files, which the device reports
 * through skip notifications.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZRCUtilities.h"
#include "ZRCore.h"
#include "driver_test_support.h"
#include "kit_test/mock_workspace.h"
#include "test_support/files.h"

using namespace Contracts::Kit::Test;
using Clock = std::chrono::steady_clock;

namespace {

// Result of one stream wait: status holds what ZRCDriverStreamWait returned, composite owns the
// delivered object, if any.
struct Frame {
    int32_t status = -1;
    Handle composite;
};

// composite.out() lets the driver write the delivered composite straight into the Handle; the
// timeout test expects it to stay null when nothing arrives.
Frame waitFor(void* stream, int64_t timeoutMs) {
    Frame frame;
    frame.status = ZRCDriverStreamWait(stream, timeoutMs, frame.composite.out());
    return frame;
}

// Reads plane index as tightly packed bytes: x step 1, y step width, so a 4 x 2 plane gives 8
// samples in row order; it assumes one byte per sample, so 16-bit planes are read directly
// instead.
std::vector<uint8_t> plane(void* image, int32_t index) {
    const int32_t width = ZRCImgWidth(image);
    // Width is widened to size_t before multiplying, so the sample count is computed in size_t.
    std::vector<uint8_t> samples(static_cast<size_t>(width) * ZRCImgHeight(image));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(ZRCImgReadPlane(image, index, samples.data(), 1, width), 0)
        << readRecordedError().text;
    return samples;
}

class AcquisitionTest : public ::testing::Test {
protected:
    // A device showing a small pattern as fast as it is taken.
    void openPatternDevice(const wchar_t* width = L"64", const wchar_t* height = L"48") {
        device = openFirstMockDevice();
        setText(device.get(), "Device", "Width", width);
        setText(device.get(), "Device", "Height", height);
        setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
        stream = streamOf(device.get());
    }

    // Members are destroyed in reverse order, so stream and device are released before workspace
    // goes away.
    MockWorkspace workspace;
    Handle device;
    Handle stream;
};

// Three waits in a row must each yield a composite that is also an image with node maps; 8-bit
// mono at 64 x 48 fills 3072 bytes, and FrameID must rise strictly from frame to frame.
TEST_F(AcquisitionTest, DeliveredCompositesAreImagesWithTheirByteSize) {
    openPatternDevice();
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    EXPECT_NE(ZRCDriverStreamIsRunning(stream.get()), 0);
    int64_t previousId = -1;
    for (int i = 0; i < 3; ++i) {
        Frame frame = waitFor(stream.get(), 5000);
        ASSERT_EQ(frame.status, ZRCDRIVER_WAIT_OK) << readRecordedError().text;
        void* composite = frame.composite.get();
        EXPECT_NE(ZRCoreIsComposite(composite), 0);
        EXPECT_NE(ZRCImgIsImage(composite), 0);
        EXPECT_NE(ZRCDriverHasNodeMaps(composite), 0);
        EXPECT_EQ(ZRCImgWidth(composite), 64);
        EXPECT_EQ(ZRCImgHeight(composite), 48);
        EXPECT_EQ(ZRCImgPlaneDataType(composite, 0), ZRCIMG_DT_UINT8);
        EXPECT_EQ(integerOf(composite, "VinBuffer", "SizeFilled"), 64 * 48);
        const int64_t id = integerOf(composite, "VinBuffer", "FrameID");
        EXPECT_GT(id, previousId);
        previousId = id;
    }
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    EXPECT_EQ(ZRCDriverStreamIsRunning(stream.get()), 0);
}

// Two 320 x 200 pattern frames must differ; the pixel format is then changed between a stop and
// the next start: RGB8 gives 3 planes and 320*200*3 = 192000 bytes, Mono16 gives UINT16 samples
// and 128000 bytes.
TEST_F(AcquisitionTest, TheTestPatternMovesAndFollowsThePixelFormat) {
    openPatternDevice(L"320", L"200");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    Frame first = waitFor(stream.get(), 5000);
    Frame second = waitFor(stream.get(), 5000);
    ASSERT_EQ(first.status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(second.status, ZRCDRIVER_WAIT_OK);
    const auto a = plane(first.composite.get(), 0);
    const auto b = plane(second.composite.get(), 0);
    EXPECT_NE(a, b);
    // Not a flat image either.
    EXPECT_NE(std::count(a.begin(), a.end(), a[0]), static_cast<long>(a.size()));
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);

    setText(device.get(), "Device", "PixelFormat", L"RGB8");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    Frame color = waitFor(stream.get(), 5000);
    ASSERT_EQ(color.status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(ZRCImgPlaneCount(color.composite.get()), 3);
    EXPECT_EQ(integerOf(color.composite.get(), "VinBuffer", "SizeFilled"), 320 * 200 * 3);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);

    setText(device.get(), "Device", "PixelFormat", L"Mono16");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    Frame wide = waitFor(stream.get(), 5000);
    ASSERT_EQ(wide.status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(ZRCImgPlaneDataType(wide.composite.get(), 0), ZRCIMG_DT_UINT16);
    EXPECT_EQ(integerOf(wide.composite.get(), "VinBuffer", "SizeFilled"), 320 * 200 * 2);
}

// No image can arrive in either round, so each wait must run for at least its full 150 ms but
// return far below 5 s; TryStop must report 1 even in round 0, when nothing was started.
TEST_F(AcquisitionTest, WaitTimesOutAfterTheGivenTimeWithoutImages) {
    openPatternDevice();
    // Never started, then a data stream without a running engine.
    for (int round = 0; round < 2; ++round) {
        const auto start = Clock::now();
        Frame frame = waitFor(stream.get(), 150);
        const auto elapsed = Clock::now() - start;
        EXPECT_EQ(frame.status, ZRCDRIVER_WAIT_TIMEOUT);
        EXPECT_EQ(frame.composite.get(), nullptr);
        EXPECT_GE(elapsed, std::chrono::milliseconds(150));
        EXPECT_LT(elapsed, std::chrono::milliseconds(5000));
        ASSERT_EQ(ZRCDriverStreamTryStop(stream.get()), 1);
        if (round == 0) {
            ASSERT_EQ(ZRCDriverStreamStart(stream.get()), 0);
        }
    }
}

// Engine and stream are started separately rather than through AcquisitionStart, so each can be
// aborted on its own.
TEST_F(AcquisitionTest, StopAndAbortEndWaitsUntilTheNextStart) {
    openPatternDevice();
    Handle engine;
    ASSERT_EQ(ZRCDriverGetEngine(stream.get(), engine.out()), 0);
    ASSERT_EQ(ZRCDriverEngineStart(engine.get()), 0);
    ASSERT_EQ(ZRCDriverStreamStart(stream.get()), 0);
    ASSERT_EQ(waitFor(stream.get(), 5000).status, ZRCDRIVER_WAIT_OK);

    // After both aborts every wait must return ABORT at once whatever its timeout: 10 s, INT64_MAX
    // and -1 together must finish within one second.
    ASSERT_EQ(ZRCDriverStreamTryAbort(stream.get()), 1);
    ASSERT_EQ(ZRCDriverEngineTryAbort(engine.get()), 1);
    const auto start = Clock::now();
    EXPECT_EQ(waitFor(stream.get(), 10000).status, ZRCDRIVER_WAIT_ABORT);
    EXPECT_EQ(waitFor(stream.get(), INT64_MAX).status, ZRCDRIVER_WAIT_ABORT);
    EXPECT_EQ(waitFor(stream.get(), -1).status, ZRCDRIVER_WAIT_ABORT);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));

    // A full start after the aborts must deliver again, so abort leaves the stream restartable.
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    EXPECT_EQ(waitFor(stream.get(), 5000).status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(ZRCDriverStreamStop(stream.get()), 0);
    ASSERT_EQ(ZRCDriverEngineStop(engine.get()), 0);
    // Images taken before the stop may still come; then the wait ends at once.
    int32_t status = ZRCDRIVER_WAIT_OK;
    // At most ten leftover images are accepted; the loop ends at the first status that is not OK,
    // and that one must be ABORT.
    for (int i = 0; i < 10 && status == ZRCDRIVER_WAIT_OK; ++i) {
        status = waitFor(stream.get(), 10000).status;
    }
    EXPECT_EQ(status, ZRCDRIVER_WAIT_ABORT);
}

// Each failing call is followed at once by readRecordedError, so every expected text belongs to
// the call just before it.
TEST_F(AcquisitionTest, StartAndStopCheckTheState) {
    openPatternDevice();
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    // A second start while running fails with this code and names the engine; StreamStart on the
    // running stream fails with the same code.
    EXPECT_EQ(ZRCDriverAcquisitionStart(stream.get()), static_cast<int32_t>(0x80000032));
    EXPECT_EQ(readRecordedError().text, "acquisition engine already started");
    EXPECT_EQ(ZRCDriverStreamStart(stream.get()), static_cast<int32_t>(0x80000032));
    EXPECT_EQ(readRecordedError().text, "data stream already started");
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    EXPECT_EQ(ZRCDriverStreamStop(stream.get()), static_cast<int32_t>(0x80000032));
    EXPECT_EQ(readRecordedError().text, "data stream not started");
    // Abort on an already stopped stream still returns 0, where Stop failed.
    EXPECT_EQ(ZRCDriverAcquisitionAbort(stream.get()), 0);
    // The Try functions report failure as 0 rather than as a negative code.
    EXPECT_EQ(ZRCDriverStreamTryAbort(nullptr), 0);
    EXPECT_EQ(readRecordedError().text, "stream handle must not be null");
    // A device handle is refused where a stream is expected.
    EXPECT_LT(ZRCDriverStreamStart(device.get()), 0);
    EXPECT_EQ(readRecordedError().text, "handle is no stream");
    // Pool sizes of 0 and 5000 are both refused.
    EXPECT_LT(ZRCDriverRegisterFlowSetPool(stream.get(), 0), 0);
    EXPECT_LT(ZRCDriverRegisterFlowSetPool(stream.get(), 5000), 0);
    // composite starts non-null, so the check below shows the wait clears its out pointer even
    // when the stream handle is null.
    void* composite = reinterpret_cast<void*>(1);
    EXPECT_LT(ZRCDriverStreamWait(nullptr, 10, &composite), 0);
    EXPECT_EQ(composite, nullptr);
}

// At 2000 frames per second, with only two announced buffers and nobody waiting for 100 ms, frames
// must be lost; the loss must show both in StreamLostFrameCount and in FRAME_LOST notifications.
TEST_F(AcquisitionTest, ThrottledAcquisitionDropsTheOldestImageWhenBuffersRunOut) {
    openPatternDevice();
    setText(device.get(), "Device", "AcquisitionFrameRate", L"2000");
    // The pool is registered before the start; the stream then reports its size as
    // StreamAnnouncedBufferCount.
    ASSERT_EQ(ZRCDriverRegisterFlowSetPool(stream.get(), 2), 0);
    EXPECT_EQ(integerOf(stream.get(), "TLDatastream", "StreamAnnouncedBufferCount"), 2);
    // The callback can run on another thread than the test, so the counter is guarded by a mutex.
    struct Events {
        std::mutex mutex;
        int lost = 0;
    } events;
    uint64_t cookie = 0;
    ASSERT_EQ(ZRCDriverRegisterNotification(
                  device.get(),
                  [](void* context, int32_t event, const char*) {
                      auto* e = static_cast<Events*>(context);
                      std::lock_guard lock(e->mutex);
                      e->lost += event == ZRCDRIVER_EVENT_FRAME_LOST ? 1 : 0;
                  },
                  &events, &cookie),
              0);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    // Unregistering before reading means no further callback should touch events while the count
    // is checked.
    ASSERT_EQ(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
    EXPECT_GT(integerOf(stream.get(), "TLDatastream", "StreamLostFrameCount"), 0);
    std::lock_guard lock(events.mutex);
    EXPECT_GT(events.lost, 0);
    // Only the two newest images are kept.
    EXPECT_EQ(waitFor(stream.get(), 0).status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(waitFor(stream.get(), 0).status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(waitFor(stream.get(), 0).status, ZRCDRIVER_WAIT_ABORT);
}

// Frame rate 0 and a 50 ms head start before the first wait: instead of dropping, the stream must
// hold back, so FrameIDs arrive as 0 to 19 in order and the lost count stays 0.
TEST_F(AcquisitionTest, UnthrottledAcquisitionWaitsForTheConsumerAndLosesNothing) {
    openPatternDevice();
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int64_t expected = 0; expected < 20; ++expected) {
        Frame frame = waitFor(stream.get(), 5000);
        ASSERT_EQ(frame.status, ZRCDRIVER_WAIT_OK);
        EXPECT_EQ(integerOf(frame.composite.get(), "VinBuffer", "FrameID"), expected);
    }
    ASSERT_EQ(ZRCDriverAcquisitionAbort(stream.get()), 0);
    EXPECT_EQ(integerOf(stream.get(), "TLDatastream", "StreamLostFrameCount"), 0);
}

// The live handle count must return to its starting value after stream and device are released
// while acquisition still runs, and the kept composite is released last.
TEST_F(AcquisitionTest, ReleasingEverythingWhileRunningLeavesNoHandleBehind) {
    const size_t before = ZRBLiveHandleCount();
    openPatternDevice();
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    Frame kept = waitFor(stream.get(), 5000);
    ASSERT_EQ(kept.status, ZRCDRIVER_WAIT_OK);
    // ZRCImgRelease works on any object handle through ZRBReleaseReference, so it also frees the
    // driver's stream and device; release() takes each out of its Handle first.
    ZRCImgRelease(stream.release());
    ZRCImgRelease(device.release());
    // The delivered image outlives its stream.
    EXPECT_EQ(integerOf(kept.composite.get(), "VinBuffer", "SizeFilled"), 64 * 48);
    ZRCImgRelease(kept.composite.release());
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

// The callback aborts the stream from inside the ACQUISITION_STARTED notification; the pending
// wait must then end with ABORT, and exactly a start and a stop event must be seen.
TEST_F(AcquisitionTest, NotificationCallbacksMayControlTheStream) {
    openPatternDevice();
    struct Context {
        void* stream;
        std::vector<int32_t> events;
    } context{stream.get(), {}};
    uint64_t cookie = 0;
    ASSERT_EQ(ZRCDriverRegisterNotification(
                  device.get(),
                  [](void* raw, int32_t event, const char*) {
                      auto* c = static_cast<Context*>(raw);
                      c->events.push_back(event);
                      if (event == ZRCDRIVER_EVENT_ACQUISITION_STARTED) {
                          ZRCDriverStreamTryAbort(c->stream);
                      }
                  },
                  &context, &cookie),
              0);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
    EXPECT_EQ(waitFor(stream.get(), 10000).status, ZRCDRIVER_WAIT_ABORT);
    ASSERT_EQ(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
    EXPECT_EQ(context.events, (std::vector<int32_t>{ZRCDRIVER_EVENT_ACQUISITION_STARTED,
                                                    ZRCDRIVER_EVENT_ACQUISITION_STOPPED}));
    // A second unregister with the same cookie must fail.
    EXPECT_LT(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
}

class MockFilesTest : public AcquisitionTest {
protected:
    // The configuration is written in SetUp, before any test body opens the device, so these tests
    // open the device themselves.
    void SetUp() override { workspace.write("ZRMockTL.json", kWorkspaceMockConfig); }

    // Writes a good 3 x 3 file beside the others, takes one image (which must
    // be that one) and collects the reasons reported for files skipped.
    void takeAGoodImage(std::vector<std::string>& skipped) {
        // good.pgm sorts after every a_ to d_ name and after broken.png, so all the bad files are
        // tried and skipped before this one plays.
        workspace.writePgm("images/good.pgm", 3, 3, 0);
        device = openFirstMockDevice();
        uint64_t cookie = 0;
        ASSERT_EQ(ZRCDriverRegisterNotification(
                      device.get(),
                      [](void* context, int32_t event, const char* text) {
                          // Only skip events are kept; their text is expected to name the file and
                          // the reason.
                          if (event == ZRCDRIVER_EVENT_IMAGE_FILE_SKIPPED) {
                              static_cast<std::vector<std::string>*>(context)->push_back(text);
                          }
                      },
                      &skipped, &cookie),
                  0);
        stream = streamOf(device.get());
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
        Frame frame = waitFor(stream.get(), 5000);
        ASSERT_EQ(frame.status, ZRCDRIVER_WAIT_OK);
        EXPECT_EQ(ZRCImgWidth(frame.composite.get()), 3);
        ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
        // Stopping and unregistering before returning means the callback no longer runs once
        // skipped is handed back to the test.
        ASSERT_EQ(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
    }
};

// Files play in name order a, b, c, with notes.txt left out, then cycle back to a; a width of 2
// marks the PPM, whose planes hold 200 and 50 in 2*2*3 = 12 bytes, while grey files count up from
// their start value, e.g. a.pgm gives 10 to 17.
TEST_F(MockFilesTest, ImagesOfTheFolderComeInNameOrderAndCycle) {
    workspace.writePgm("images/b.pgm", 5, 3, 100);
    workspace.writePgm("images/a.pgm", 4, 2, 10);
    workspace.writePpm("images/c.ppm", 2, 2, 200, 100, 50);
    workspace.write("images/notes.txt", "not an image");
    device = openFirstMockDevice();
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
    stream = streamOf(device.get());
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;

    const std::vector<std::pair<int32_t, int32_t>> sizes = {{4, 2}, {5, 3}, {2, 2}, {4, 2}};
    for (const auto& [width, height] : sizes) {
        Frame frame = waitFor(stream.get(), 5000);
        ASSERT_EQ(frame.status, ZRCDRIVER_WAIT_OK);
        void* image = frame.composite.get();
        ASSERT_EQ(ZRCImgWidth(image), width);
        ASSERT_EQ(ZRCImgHeight(image), height);
        if (width == 2) {
            ASSERT_EQ(ZRCImgPlaneCount(image), 3);
            EXPECT_EQ(plane(image, 0), std::vector<uint8_t>(4, 200));
            EXPECT_EQ(plane(image, 2), std::vector<uint8_t>(4, 50));
            EXPECT_EQ(integerOf(image, "VinBuffer", "SizeFilled"), 12);
        } else {
            const auto samples = plane(image, 0);
            const int first = width == 4 ? 10 : 100;
            for (size_t i = 0; i < samples.size(); ++i) {
                ASSERT_EQ(samples[i], first + static_cast<int>(i));
            }
        }
    }
}

// The 1_, 2_ and 3_ prefixes fix the play order of the three files.
TEST_F(MockFilesTest, PngAndBmpFilesDecodeWithTheirDepthAndChannels) {
    // 3 x 2 grey PNG of 16 bits: 0x0102, 0x0304, ... big-endian in the file.
    workspace.writePng("images/1_wide.png", 3, 2, 1, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    workspace.writePng("images/2_rgb.png", 2, 1, 3, 8, {10, 20, 30, 40, 50, 60});
    workspace.writeBmp("images/3_color.bmp", 3, 2, 200, 100, 50);
    device = openFirstMockDevice();
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
    stream = streamOf(device.get());
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;

    Frame wide = waitFor(stream.get(), 5000);
    ASSERT_EQ(wide.status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(ZRCImgPlaneDataType(wide.composite.get(), 0), ZRCIMG_DT_UINT16);
    std::vector<uint16_t> samples(6);
    // Reads with x step 2 and y step 6 bytes, three 16-bit samples per row; bytes 1 and 2 of the
    // file come back as 0x0102, and SizeFilled is 3*2*2 = 12.
    ASSERT_EQ(ZRCImgReadPlane(wide.composite.get(), 0, samples.data(), 2, 6), 0);
    EXPECT_EQ(samples, (std::vector<uint16_t>{0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C}));
    EXPECT_EQ(integerOf(wide.composite.get(), "VinBuffer", "SizeFilled"), 12);

    Frame rgb = waitFor(stream.get(), 5000);
    ASSERT_EQ(rgb.status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(ZRCImgPlaneCount(rgb.composite.get()), 3);
    // The RGB PNG is split into planes: plane 0 holds 10 and 40, plane 2 holds 30 and 60.
    EXPECT_EQ(plane(rgb.composite.get(), 0), (std::vector<uint8_t>{10, 40}));
    EXPECT_EQ(plane(rgb.composite.get(), 2), (std::vector<uint8_t>{30, 60}));

    Frame bmp = waitFor(stream.get(), 5000);
    ASSERT_EQ(bmp.status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(ZRCImgPlaneCount(bmp.composite.get()), 3);
    EXPECT_EQ(ZRCImgWidth(bmp.composite.get()), 3);
    EXPECT_EQ(plane(bmp.composite.get(), 0), std::vector<uint8_t>(6, 200));
    EXPECT_EQ(plane(bmp.composite.get(), 1), std::vector<uint8_t>(6, 100));
    EXPECT_EQ(plane(bmp.composite.get(), 2), std::vector<uint8_t>(6, 50));
}

// A JPEG of one colour, samples in the given pixel format (TJPF_GRAY,
// TJPF_RGB or TJPF_CMYK), at full quality without chroma subsampling.
std::string uniformJpeg(int width, int height, int format, std::vector<uint8_t> pixel) {
    // pixel is repeated width*height times, so it must hold one value per channel of format: 1, 3
    // or 4.
    std::vector<uint8_t> samples;
    for (int i = 0; i < width * height; ++i) {
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    }
    // The unique_ptr with tjDestroy as its deleter frees the encoder on every return path.
    const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Grey data is coded as TJSAMP_GRAY; colour and CMYK use 4:4:4, so no chroma plane is
    // averaged.
    const int subsampling = format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_444;
    // Pitch 0 lets TurboJPEG take the row size from width and format; 100 is the quality and 0 the
    // flags.
    EXPECT_EQ(tjCompress2(encoder.get(), samples.data(), width, 0, height, format, &jpeg, &size,
                          subsampling, 100, 0),
              0)
        << tjGetErrorStr2(encoder.get());
    // The output is copied into a string before tjFree releases the buffer TurboJPEG allocated.
    const std::string file(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    return file;
}

// A small grey JPEG whose frame header claims another width.
std::string jpegClaimingWidth(uint16_t width) {
    std::string file = uniformJpeg(8, 8, TJPF_GRAY, {0});
    // The first SOF0 marker is located; the two bytes 7 and 8 places after it are overwritten high
    // byte first, so 20000 = 0x4E20 is written as 0x4E, then 0x20.
    const std::size_t frame = file.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    file[frame + 7] = static_cast<char>(width >> 8);
    file[frame + 8] = static_cast<char>(width & 0xFF);
    return file;
}

void expectPlaneNear(void* image, int32_t index, int value) {
    for (const uint8_t sample : plane(image, index)) {
        // A tolerance of 1 absorbs JPEG rounding even at full quality.
        EXPECT_NEAR(sample, value, 1) << "plane " << index;
    }
}

// The expected rows follow the 1_ to 5_ names; the CMYK row is 200*128/255 ≈ 100, 100*128/255 ≈ 50
// and 50*128/255 ≈ 25, the truncated colour file keeps its 16 x 8 size and 3 planes, and the
// values of both damaged files are not checked.
TEST_F(MockFilesTest, JpegFilesDecodeGreyColourCmykAndDamaged) {
    workspace.write("images/1_grey.jpg", uniformJpeg(4, 2, TJPF_GRAY, {100}));
    const std::string colour = uniformJpeg(16, 8, TJPF_RGB, {200, 100, 50});
    workspace.write("images/2_colour.jpg", colour);
    // Adobe's inverted inks: each colour comes out as ink times black / 255.
    workspace.write("images/3_cmyk.jpg", uniformJpeg(4, 2, TJPF_CMYK, {200, 100, 50, 128}));
    // Cut inside the entropy-coded data: what is there still plays.
    workspace.write("images/4_truncated.jpg", colour.substr(0, colour.size() - 5));
    // Found by fuzzing: a scan whose data ends inside a block, a stray byte
    // before a marker and a second frame header had the former decoder
    // shift its bit buffer by more than its width.
    workspace.write("images/5_scan_ends_inside_a_block.jpg",
                    TestSupport::readFile(std::filesystem::path(KIT_IMAGE_CORPUS) /
                                          "regression_scan_ends_inside_a_block.jpg"));
    device = openFirstMockDevice();
    setText(device.get(), "Device", "AcquisitionFrameRate", L"0");
    stream = streamOf(device.get());
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;

    const struct {
        int32_t width, height, planes;
        std::vector<int> values;  // per plane; empty: not checked
    } expected[] = {
        {4, 2, 1, {100}}, {16, 8, 3, {200, 100, 50}}, {4, 2, 3, {100, 50, 25}}, {16, 8, 3, {}},
        {5, 2, 3, {}},
    };
    for (const auto& e : expected) {
        Frame frame = waitFor(stream.get(), 5000);
        ASSERT_EQ(frame.status, ZRCDRIVER_WAIT_OK);
        void* image = frame.composite.get();
        ASSERT_EQ(ZRCImgWidth(image), e.width);
        ASSERT_EQ(ZRCImgHeight(image), e.height);
        ASSERT_EQ(ZRCImgPlaneCount(image), e.planes);
        EXPECT_EQ(ZRCImgPlaneDataType(image, 0), ZRCIMG_DT_UINT8);
        // For the damaged files values is empty, so no sample is checked.
        for (size_t p = 0; p < e.values.size(); ++p) {
            expectPlaneNear(image, static_cast<int32_t>(p), e.values[p]);
        }
    }
}

// Exactly one skip must be reported, and it must name the broken PNG.
TEST_F(MockFilesTest, UndecodableFilesAreSkippedAndReported) {
    workspace.write("images/broken.png", "definitely not a PNG");
    std::vector<std::string> skipped;
    ASSERT_NO_FATAL_FAILURE(takeAGoodImage(skipped));
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("broken.png"), std::string::npos) << skipped[0];
}

// A one-pixel grey JPEG whose only scan is followed by a Huffman table
// listing 512 codes.
std::string jpegWithTableAfterItsScan() {
    // Builds a string from int values, each narrowed to one char, so values above 127 such as 0xFF
    // can be listed as plain numbers.
    const auto bytes = [](std::initializer_list<int> values) {
        std::string text;
        for (const int v : values) {
            text += static_cast<char>(v);
        }
        return text;
    };
    // One code of length 1 for symbol 0: DC difference 0, AC end of block.
    const std::string oneCode = bytes({1}) + std::string(15, '\0') + bytes({0});
    return bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}) + std::string(64, '\1') +
           bytes({0xFF, 0xC4, 0x00, 0x14, 0x00}) + oneCode + bytes({0xFF, 0xC4, 0x00, 0x14, 0x10}) +
           oneCode +
           bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00}) +
           bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}) + bytes({0x00}) +
           bytes({0xFF, 0xC4, 0x00, 0x13, 0x00}) + std::string(16, ' ') + bytes({0xFF, 0xD9});
}

// Files made to break or exhaust the decoder are refused before it allocates
// or reads out of bounds, each with its reason; the good file still plays.
TEST_F(MockFilesTest, HostileFilesAreSkippedWithTheirReason) {
    const struct {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        // A Huffman table listing 512 codes, where at most 256 exist.
        {"a_huffman.jpg", std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, ' '),
         "Bogus Huffman table definition"},
        // The same behind padding, and after a scan.
        {"a_huffman_after_padding.jpg",
         std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00pad\xFF\xC4\x00\x13\x00", 16) +
             std::string(16, ' '),
         "Bogus Huffman table definition"},
        {"a_huffman_after_scan.jpg", jpegWithTableAfterItsScan(), "Bogus Huffman table definition"},
        // 35 bytes that claim 13878 x 13107 pixels.
        {"b_huge.gif",
         std::string("GIF89a\x36\x36\x33\x33\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00"
                     "\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                     35),
         "image too large (more than 64 megapixels)"},
        // A data chunk claiming 1.7 GB in a file of 70 bytes.
        {"b_idat.png",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x10\0\0\0\0"
                     "\xe8\x8f\xe5\x85\0\0\0\x08IDATabcdefgh\x12\x34\x56\x78"
                     "\x69\x6f\x6f\x45IDATtruncated",
                     70),
         "truncated PNG chunk"},
        // Found by fuzzing: a top-down bitmap states its height negative, and
        // 54 bytes claiming 16384 x 16384 pixels slipped past the size check.
        {"b_top_down.bmp",
         std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0"
                     "\x28\0\0\0\0\x40\0\0\0\xC0\xFF\xFF\x01\0\x18\0"
                     "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                     54),
         "image too large (more than 64 megapixels)"},
        // 20000 pixels wide in a header of a few hundred bytes.
        {"c_wide.jpg", jpegClaimingWidth(20000), "too large"},
        {"c_wide.pgm", "P5\n16385 1\n255\n" + std::string(16385, 'x'), "too large"},
        // A width beyond any integer.
        {"d_overflow.pgm", "P5\n" + std::string(90, '9') + "2 2\n255\nabcd", ""},
    };
    // The names sort in the order listed, so the i-th skip report should match cases[i].
    for (const auto& c : cases) {
        workspace.write(std::filesystem::path("images") / c.name, c.content);
    }
    std::vector<std::string> skipped;
    ASSERT_NO_FATAL_FAILURE(takeAGoodImage(skipped));
    // One report per hostile file, all of them before good.pgm plays.
    ASSERT_EQ(skipped.size(), std::size(cases));
    for (size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_NE(skipped[i].find(cases[i].name), std::string::npos) << skipped[i];
        // d_overflow has an empty reason; find("") returns 0, never npos, so only its name is
        // checked.
        EXPECT_NE(skipped[i].find(cases[i].reason), std::string::npos) << skipped[i];
    }
}

// The start fails when the folder holds files but none of them decodes, and the stream must not be
// left running.
TEST_F(MockFilesTest, AFolderWithoutAnyReadableImageFailsTheStart) {
    workspace.write("images/broken.bmp", "BM garbage");
    device = openFirstMockDevice();
    stream = streamOf(device.get());
    EXPECT_LT(ZRCDriverAcquisitionStart(stream.get()), 0);
    EXPECT_NE(readRecordedError().text.find("no readable image in"), std::string::npos)
        << readRecordedError().text;
    EXPECT_EQ(ZRCDriverStreamIsRunning(stream.get()), 0);
    // Nothing is left half started: a later start with a good file works.
    workspace.writePgm("images/fine.pgm", 2, 2, 0);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    EXPECT_EQ(waitFor(stream.get(), 5000).status, ZRCDRIVER_WAIT_OK);
}

// No Width or Height is set here, so the pattern comes out at 640 x 480, both without an images
// folder and with an empty one.
TEST_F(MockFilesTest, AMissingOrEmptyFolderShowsTheTestPattern) {
    device = openFirstMockDevice();
    stream = streamOf(device.get());
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    Frame missing = waitFor(stream.get(), 5000);
    ASSERT_EQ(missing.status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(ZRCImgWidth(missing.composite.get()), 640);
    EXPECT_EQ(ZRCImgHeight(missing.composite.get()), 480);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);

    // The folder is created empty between a stop and a new start, so the second start also finds
    // no file.
    std::filesystem::create_directory(workspace.folder() / "images");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    Frame empty = waitFor(stream.get(), 5000);
    ASSERT_EQ(empty.status, ZRCDRIVER_WAIT_OK);
    EXPECT_EQ(ZRCImgWidth(empty.composite.get()), 640);
}

}  // namespace
