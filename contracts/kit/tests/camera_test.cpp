// The cameras Aravis reaches, through the driver's and the parameter
// library's entries, on Aravis's GigE Vision fake camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver_test_support.h"
#include "kit_test/fake_gige_camera.h"
#include "kit_test/mock_workspace.h"
#include "test_support/processes.h"

using namespace Contracts::Kit::Test;
using Clock = std::chrono::steady_clock;

namespace {

// Asks the owner's "Device" map for the node's kind; a failed query records a non-fatal failure
// with the error text and returns -1.
int32_t nodeType(void* owner, const char* node) {
    Handle handle = nodeOf(owner, "Device", node);
    int32_t type = -1;
    EXPECT_EQ(ZRGenApiNodeType(handle.get(), &type), 0) << readRecordedError().text;
    return type;
}

// Reads a "Device" feature as wide text; a failed read comes back as L"<failed>", so comparisons
// fail visibly instead of ending the test.
std::wstring featureText(void* device, const char* node) {
    return textOf(nodeOf(device, "Device", node).get());
}

// The status and error text of writing a feature from text.
std::pair<int32_t, std::string> writeText(void* device, const char* node, const wchar_t* text) {
    Handle handle = nodeOf(device, "Device", node);
    const int32_t status = ZRGenApiFromString(handle.get(), text);
    // Reads the recorded error only for a negative status, so a successful write pairs with an
    // empty text.
    return {status, status < 0 ? readRecordedError().text : std::string()};
}

// One wait's outcome. The status starts at -1, so an unfilled result counts as a failure; the
// composite owns whatever image the wait delivers and is released with the struct; the error text
// is filled only on failure.
struct Waited {
    int32_t status = -1;
    Handle composite;
    std::string error;
};

Waited waitFor(void* stream, int64_t timeoutMs) {
    Waited waited;
    // The wait writes the delivered composite straight into the handle's slot, so the caller holds
    // the image until the Waited value is destroyed.
    waited.status = ZRCDriverStreamWait(stream, timeoutMs, waited.composite.out());
    if (waited.status < 0) {
        waited.error = readRecordedError().text;
    }
    return waited;
}

// Builds a fresh fake camera for every test; it lives from SetUp to the end of the test, and being
// declared after the workspace, it is destroyed before it.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The discovery tests count exactly one GigE Vision camera, which holds only when loopback
        // is the sole reachable network, so any other setting skips instead of failing.
        if (!onlyLoopback()) {
            GTEST_SKIP() << "run inside a network namespace that holds only loopback";
        }
        // The loss rate comes from a virtual call, so a derived fixture can make the camera drop
        // packets without repeating SetUp.
        camera = std::make_unique<FakeGigECamera>(lostPerThousand());
    }

    virtual int lostPerThousand() const { return 0; }

    // Opens the fake camera by its access token; on failure the error text is recorded and the
    // handle stays empty, so later calls on it fail instead of the test stopping here.
    Handle open() {
        Handle device;
        EXPECT_EQ(ZRCDriverOpenDevice(FakeGigECamera::kAccessToken, device.out()), 0)
            << readRecordedError().text;
        return device;
    }

    // A small image at the camera's highest rate, for quick runs.
    Handle openFast(const wchar_t* format = L"Mono8") {
        Handle device = open();
        setText(device.get(), "Device", "Width", L"64");
        setText(device.get(), "Device", "Height", L"48");
        setText(device.get(), "Device", "PixelFormat", format);
        // ASSERT inside setText returns only from setText, so a refused setting records a failure
        // while openFast still returns the device.
        setText(device.get(), "Device", "AcquisitionFrameRate", L"200");
        return device;
    }

    MockWorkspace workspace;  // the mock camera's default device beside it
    // Stays null in a skipped test, since SetUp returns before creating it.
    std::unique_ptr<FakeGigECamera> camera;
};

TEST_F(CameraTest, DiscoveryListsTheCameraAfterTheMockDevices) {
    // Runs once without and once with the mock layer, showing the mock flag only adds entries in
    // front of the camera.
    for (const uint32_t flags : {0u, unsigned{ZRCDRIVER_DISCOVER_INCLUDE_MOCK}}) {
        Handle discovery;
        ASSERT_EQ(ZRCDriverDiscover(flags, discovery.out()), 0) << readRecordedError().text;
        size_t count = 0;
        ASSERT_EQ(ZRCDriverDiscoveryCount(discovery.get(), &count), 0);
        // With the mock layer, the default mock device takes index 0 and the camera moves to 1;
        // without it, the camera is at 0, so the expected count is 1 or 2.
        const size_t first = flags == 0 ? 0 : 1;
        ASSERT_EQ(count, first + 1);
        if (first == 1) {
            EXPECT_EQ(discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_INTERFACE_ID), "Default");
        }
        const auto info = [&](int32_t item) { return discoveryInfo(discovery.get(), first, item); };
        EXPECT_EQ(info(ZRCDRIVER_INFO_ACCESS_TOKEN), FakeGigECamera::kAccessToken);
        EXPECT_EQ(info(ZRCDRIVER_INFO_INTERFACE_ID), "GigEVision");
        EXPECT_EQ(info(ZRCDRIVER_INFO_TRANSPORT_LAYER_ID), "Aravis");
        EXPECT_EQ(info(ZRCDRIVER_INFO_VENDOR), "Aravis");
        EXPECT_EQ(info(ZRCDRIVER_INFO_MODEL), "Fake");
        EXPECT_EQ(info(ZRCDRIVER_INFO_SERIAL_NUMBER), FakeGigECamera::kSerial);
        EXPECT_FALSE(info(ZRCDRIVER_INFO_VERSION).empty());
    }
}

TEST_F(CameraTest, DiscoveryWithoutCamerasAnswersWithinSeconds) {
    // With the camera off, discovery must still succeed and report an empty list.
    camera->switchOff();
    const auto start = Clock::now();
    Handle discovery;
    ASSERT_EQ(ZRCDriverDiscover(0, discovery.out()), 0) << readRecordedError().text;
    // Starts at 1, so a count the call never wrote shows up as a failure.
    size_t count = 1;
    ASSERT_EQ(ZRCDriverDiscoveryCount(discovery.get(), &count), 0);
    EXPECT_EQ(count, 0u);
    // Bounds how long discovery waits for answers that never come.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CameraTest, TheDeviceMapIsTheCamerasFeatureTree) {
    Handle device = open();
    EXPECT_EQ(twoCallText<char>([&](char* buffer, size_t* size) {
                  return ZRCDriverDeviceInfo(device.get(), ZRCDRIVER_INFO_SERIAL_NUMBER, buffer,
                                             size);
              }),
              FakeGigECamera::kSerial);
    EXPECT_EQ(ZRCDriverStreamCount(device.get()), 1);
    struct Case {
        const char* name;
        int32_t type;
    };
    // One node of each kind the feature tree holds, checked against the kind the parameter library
    // reports.
    for (const Case c :
         {Case{"Root", ZRGENAPI_NODE_CATEGORY}, Case{"Width", ZRGENAPI_NODE_INTEGER},
          Case{"AcquisitionFrameRate", ZRGENAPI_NODE_FLOAT},
          Case{"PixelFormat", ZRGENAPI_NODE_ENUMERATION},
          Case{"EnumEntry_PixelFormat_RGB8", ZRGENAPI_NODE_ENUMENTRY},
          Case{"TestBoolean", ZRGENAPI_NODE_BOOLEAN}, Case{"DeviceModelName", ZRGENAPI_NODE_STRING},
          Case{"TriggerSoftware", ZRGENAPI_NODE_COMMAND}, Case{"Device", ZRGENAPI_NODE_PORT}}) {
        EXPECT_EQ(nodeType(device.get(), c.name), c.type) << c.name;
    }
    // Register-backed nodes tell their length.
    Handle reg = nodeOf(device.get(), "Device", "WidthRegister");
    int64_t length = 0;
    ASSERT_EQ(ZRGenApiNodeInfoInteger(reg.get(), ZRGENAPI_INFO_REGISTER_LENGTH, &length), 0);
    EXPECT_EQ(length, 4);

    // String, entry and category nodes all give text: the model name, the entry's symbolic name,
    // and for a category a listing that names its features.
    EXPECT_EQ(featureText(device.get(), "DeviceModelName"), L"Fake");
    EXPECT_EQ(featureText(device.get(), "EnumEntry_PixelFormat_RGB8"), L"RGB8");
    EXPECT_NE(featureText(device.get(), "ImageFormatControl").find(L"Width"), std::wstring::npos);
}

TEST_F(CameraTest, FeaturesAreWrittenAndReadBackOnTheCamera) {
    {
        Handle device = open();
        // A text write and an integer read must agree on the same feature.
        setText(device.get(), "Device", "Width", L"320");
        EXPECT_EQ(integerOf(device.get(), "Device", "Width"), 320);
        Handle width = nodeOf(device.get(), "Device", "Width");
        // The integer write shows up in the text read, so both paths reach one value.
        ASSERT_EQ(ZRGenApiSetInteger(width.get(), 256), 0) << readRecordedError().text;
        EXPECT_EQ(featureText(device.get(), "Width"), L"256");

        Handle rate = nodeOf(device.get(), "Device", "AcquisitionFrameRate");
        ASSERT_EQ(ZRGenApiSetFloat(rate.get(), 12.5), 0) << readRecordedError().text;
        double value = 0;
        ASSERT_EQ(ZRGenApiGetFloat(rate.get(), &value), 0);
        EXPECT_NEAR(value, 12.5, 0.1);

        setText(device.get(), "Device", "PixelFormat", L"Mono16");
        EXPECT_EQ(featureText(device.get(), "PixelFormat"), L"Mono16");
        setText(device.get(), "Device", "TestBoolean", L"true");
        EXPECT_EQ(featureText(device.get(), "TestBoolean"), L"true");
        Handle trigger = nodeOf(device.get(), "Device", "TriggerSoftware");
        EXPECT_EQ(ZRGenApiExecute(trigger.get()), 0) << readRecordedError().text;
    }  // the last handle closes the camera
    // A new handle, opened after all earlier ones closed, still reads 256, so the last write
    // reached the camera.
    Handle again = open();
    EXPECT_EQ(integerOf(again.get(), "Device", "Width"), 256);
}

TEST_F(CameraTest, RefusedWritesNameTheFeatureAndKeepItsValue) {
    Handle device = open();
    struct Case {
        const char* node;
        const wchar_t* text;
        std::string message;
    };
    // Four refusals: a read-only feature, a value out of range, a format name the enumeration
    // lacks, and text that is no number. Each must fail, put its phrase in the recorded error and
    // leave the feature's prior text as it was.
    for (const Case& c :
         {Case{"SensorWidth", L"10", "node SensorWidth is not writable"},
          Case{"Width", L"100000", "value out of range for node Width"},
          Case{"PixelFormat", L"Mono42", "no entry Mono42 in enumeration PixelFormat"},
          Case{"Width", L"wide", "'wide' is no valid value for node Width"}}) {
        const std::wstring before = featureText(device.get(), c.node);
        const auto [status, error] = writeText(device.get(), c.node, c.text);
        EXPECT_LT(status, 0) << c.node;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(featureText(device.get(), c.node), before) << c.node;
    }
    Handle width = nodeOf(device.get(), "Device", "Width");
    // The integer path refuses a negative width too, and its error must still name the feature.
    EXPECT_LT(ZRGenApiSetInteger(width.get(), -5), 0);
    EXPECT_NE(readRecordedError().text.find("Width"), std::string::npos);
}

TEST_F(CameraTest, HandlersHearOfWritesAndOfTheValuesThatFollow) {
    Handle device = open();
    Handle width = nodeOf(device.get(), "Device", "Width");
    Handle payload = nodeOf(device.get(), "Device", "PayloadSize");
    std::mutex mutex;
    std::vector<std::string> heard;
    // Captureless, so it converts to the plain function pointer the registration takes; its
    // context is the pair holding the mutex and the log.
    const auto record = [](void* context, const char* name) {
        auto* log = static_cast<std::pair<std::mutex*, std::vector<std::string>*>*>(context);
        // The mutex serialises the pushes, whatever thread the library calls the handler on.
        std::lock_guard lock(*log->first);
        log->second->push_back(name);
    };
    std::pair<std::mutex*, std::vector<std::string>*> log{&mutex, &heard};
    uint64_t widthCookie = 0;
    uint64_t payloadCookie = 0;
    // Both registrations share one handler and one log, so the log's order is the order of
    // notification.
    ASSERT_EQ(ZRGenApiRegisterUpdateHandler(width.get(), record, &log, &widthCookie), 0);
    ASSERT_EQ(ZRGenApiRegisterUpdateHandler(payload.get(), record, &log, &payloadCookie), 0);
    ASSERT_EQ(ZRGenApiSetInteger(width.get(), 128), 0) << readRecordedError().text;
    // Writing Width notifies Width and then PayloadSize, whose value follows from the width, both
    // before the set call returns.
    EXPECT_EQ(heard, (std::vector<std::string>{"Width", "PayloadSize"}));
    heard.clear();
    setText(device.get(), "Device", "TestBoolean", L"true");  // PayloadSize stays
    // A write that changes neither watched value notifies neither.
    EXPECT_TRUE(heard.empty());
    // The handlers point at log, heard and mutex on this stack, so they are unregistered before
    // those objects go away.
    ASSERT_EQ(ZRGenApiUnregisterUpdateHandler(width.get(), widthCookie), 0);
    ASSERT_EQ(ZRGenApiUnregisterUpdateHandler(payload.get(), payloadCookie), 0);
}

TEST_F(CameraTest, EachPixelFormatBecomesItsPlanes) {
    struct Case {
        const wchar_t* format;
        int32_t planes;
        uint32_t dataType;
    };
    for (const Case c :
         {Case{L"Mono8", 1, ZRCIMG_DT_UINT8}, Case{L"Mono16", 1, ZRCIMG_DT_UINT16},
          Case{L"RGB8", 3, ZRCIMG_DT_UINT8}, Case{L"BayerRG8", 1, ZRCIMG_DT_UINT8}}) {
        Handle device = openFast(c.format);
        Handle stream = streamOf(device.get());
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
        Waited waited = waitFor(stream.get(), 5000);
        ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
        void* image = waited.composite.get();
        EXPECT_EQ(ZRCImgWidth(image), 64);
        EXPECT_EQ(ZRCImgHeight(image), 48);
        EXPECT_EQ(ZRCImgPlaneCount(image), c.planes);
        EXPECT_EQ(ZRCImgPlaneDataType(image, 0), c.dataType);
        // Expected bytes are 64 × 48 samples times the planes, times 2 for 16-bit data: RGB8 gives
        // 9216 and Mono16 gives 6144.
        const int64_t bytes = 64 * 48 * c.planes * (c.dataType == ZRCIMG_DT_UINT16 ? 2 : 1);
        EXPECT_EQ(integerOf(image, "VinBuffer", "SizeFilled"), bytes);
        // Stopped before this round's handles close at the end of the iteration.
        ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    }
}

TEST_F(CameraTest, AStartWithAnUnsupportedPixelFormatFailsNamingIt) {
    Handle device = openFast();
    // YUV422Packed, which the camera's enumeration does not name, in its
    // register.
    Handle reg = nodeOf(device.get(), "Device", "PixelFormatRegister");
    // Writing the register directly stores a value the enumeration would refuse as text.
    ASSERT_EQ(ZRGenApiSetInteger(reg.get(), 0x0210001F), 0) << readRecordedError().text;
    Handle stream = streamOf(device.get());
    // The start is where the unknown format is caught, and its message gives the register value in
    // lower-case hexadecimal.
    ASSERT_LT(ZRCDriverAcquisitionStart(stream.get()), 0);
    EXPECT_NE(readRecordedError().text.find("pixel format 0x0210001f is not supported"),
              std::string::npos);
    // The failed start must leave the stream stopped, so the same stream can start once the format
    // is corrected.
    EXPECT_EQ(ZRCDriverStreamIsRunning(stream.get()), 0);
    setText(device.get(), "Device", "PixelFormat", L"Mono8");
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    EXPECT_EQ(waitFor(stream.get(), 5000).status, ZRCDRIVER_WAIT_OK);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
}

TEST_F(CameraTest, ImagesChangeFromFrameToFrame) {
    Handle device = openFast();
    Handle stream = streamOf(device.get());
    // Six buffers are announced before the start, and the stream's own map must report that count.
    ASSERT_EQ(ZRCDriverRegisterFlowSetPool(stream.get(), 6), 0);
    EXPECT_EQ(integerOf(stream.get(), "TLDatastream", "StreamAnnouncedBufferCount"), 6);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 2; ++i) {
        Waited waited = waitFor(stream.get(), 5000);
        ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
        // One Mono8 frame of 64 × 48 samples, read with an x step of 1 byte and a y step of 64
        // into dense row-major order.
        std::vector<uint8_t> samples(64 * 48);
        ASSERT_EQ(ZRCImgReadPlane(waited.composite.get(), 0, samples.data(), 1, 64), 0);
        frames.push_back(std::move(samples));
    }
    // Two consecutive frames must differ, which fails if the same content is handed out twice.
    EXPECT_NE(frames[0], frames[1]);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
}

TEST_F(CameraTest, StartStopCyclesAndOpenCloseCyclesLeaveNothingBehind) {
    std::size_t threads = 0;
    const size_t handles = ZRBLiveHandleCount();
    // Twenty open-close rounds, of which only the first also runs twenty start-stop cycles.
    for (int round = 0; round < 20; ++round) {
        Handle device = openFast();
        Handle stream = streamOf(device.get());
        if (round == 0) {
            for (int cycle = 0; cycle < 20; ++cycle) {
                ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
                Waited waited = waitFor(stream.get(), 5000);
                ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error << " cycle " << cycle;
                ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
            }
        }
        // The stream is released before the device it came from.
        stream.reset();
        device.reset();
        // Taken after the first round's teardown, so threads that stay for the process's life are
        // in the baseline, and only growth in later rounds fails the check.
        if (round == 0) {
            threads = TestSupport::threadCount();  // GLib keeps a few threads of its own
        }
    }
    EXPECT_EQ(TestSupport::threadCount(), threads);
    // Every handle the rounds created must be released again.
    EXPECT_EQ(ZRBLiveHandleCount(), handles);
}

TEST_F(CameraTest, AbortEndsAPendingWait) {
    Handle device = open();
    // No image comes until the software trigger.
    setText(device.get(), "Device", "TriggerMode", L"On");
    setText(device.get(), "Device", "TriggerSource", L"Software");
    Handle stream = streamOf(device.get());
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    // Sleeps so the main thread is already inside the wait, then aborts it from this thread.
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ZRCDriverAcquisitionAbort(stream.get());
    });
    // The timeout far exceeds the 100 ms delay, so only the abort can end the wait with
    // WAIT_ABORT.
    Waited waited = waitFor(stream.get(), 10000);
    // Joined before the check, so the thread never outlives the stream handle it captured by
    // reference.
    aborter.join();
    EXPECT_EQ(waited.status, ZRCDRIVER_WAIT_ABORT) << waited.error;
}

TEST_F(CameraTest, ACameraThatGoesAwayEndsTheWaitWithAnError) {
    Handle device = openFast();
    Handle stream = streamOf(device.get());
    std::atomic<int> stopped{0};
    uint64_t cookie = 0;
    ASSERT_EQ(ZRCDriverRegisterNotification(
                  device.get(),
                  [](void* context, int32_t event, const char*) {
                      if (event == ZRCDRIVER_EVENT_ACQUISITION_STOPPED) {
                          ++*static_cast<std::atomic<int>*>(context);
                      }
                  },
                  &stopped, &cookie),
              0);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    // One delivered frame proves the stream runs before the camera goes off.
    ASSERT_EQ(waitFor(stream.get(), 5000).status, ZRCDRIVER_WAIT_OK);
    camera->switchOff();
    const auto start = Clock::now();
    Waited waited;
    // Frames already received may still come out OK, so the wait repeats until the first other
    // status.
    do {
        waited = waitFor(stream.get(), 20000);
    } while (waited.status == ZRCDRIVER_WAIT_OK);
    EXPECT_LT(waited.status, 0);
    EXPECT_NE(waited.error.find("has gone away"), std::string::npos) << waited.error;
    // The loss must be noticed within 15 s, though a single wait may last 20 s.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    EXPECT_LT(waitFor(stream.get(), 100).status, 0);  // and so does the next one
    // Losing the camera stops the acquisition exactly once.
    EXPECT_EQ(stopped, 1);
    // Stop still succeeds on a stream whose camera has gone.
    EXPECT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0) << readRecordedError().text;
    EXPECT_EQ(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
}

class LossyCameraTest : public CameraTest {
protected:
    // Twenty per thousand, passed to the fake camera as its loss setting.
    int lostPerThousand() const override { return 20; }
};

TEST_F(LossyCameraTest, OnlyWholeImagesArriveAndTheStreamGoesOn) {
    Handle device = openFast();
    // Some ten packets a frame: one in five or so loses one.
    setText(device.get(), "Device", "Width", L"320");
    setText(device.get(), "Device", "Height", L"240");
    Handle stream = streamOf(device.get());
    std::atomic<int> lost{0};
    uint64_t cookie = 0;
    ASSERT_EQ(ZRCDriverRegisterNotification(
                  device.get(),
                  [](void* context, int32_t event, const char*) {
                      if (event == ZRCDRIVER_EVENT_FRAME_LOST) {
                          ++*static_cast<std::atomic<int>*>(context);
                      }
                  },
                  &lost, &cookie),
              0);
    ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0) << readRecordedError().text;
    int whole = 0;
    // Waits for at least 30 whole frames and at least one lost frame, giving up after 500 waits.
    for (int i = 0; i < 500 && (whole < 30 || lost == 0); ++i) {
        Waited waited = waitFor(stream.get(), 5000);
        // A lost frame never surfaces as a failed wait; the stream goes on delivering.
        ASSERT_EQ(waited.status, ZRCDRIVER_WAIT_OK) << waited.error;
        // Every delivered frame is whole: Mono8 at 320 × 240 fills 76800 bytes.
        EXPECT_EQ(integerOf(waited.composite.get(), "VinBuffer", "SizeFilled"), 320 * 240);
        ++whole;
    }
    EXPECT_GE(whole, 30);
    EXPECT_GT(lost.load(), 0);
    ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    // Read after the stop, so no later loss can change it, the stream's lost-frame counter must
    // equal the notifications.
    EXPECT_EQ(integerOf(stream.get(), "TLDatastream", "StreamLostFrameCount"), lost.load());
    EXPECT_EQ(ZRCDriverUnregisterNotification(device.get(), cookie), 0);
}

}  // namespace
