/*
 * Tests device and stream wrappers against a mock camera. The tests cover handle checks, node-map
 * registration, stream slots, notifications, waits with their timeouts and aborts, start and stop
 * failures, flow-set pools, and how long delivered images live. The DeviceTest fixture provides
 * the camera and a check on live handles, and StreamTest adds a device kept for the whole test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ZRCDriver.h"
#include "support/kit_objects.h"
#include "support/mock_camera.h"
#include "zrb/driver/composite_stream.h"
#include "zrb/driver/genicam_device.h"
#include "zrb/driver/image_stream.h"
#include "zrb/driver/multi_part_image.h"
#include "zrb/driver/point_cloud_stream.h"
#include "zrb/image_plane.h"
#include "zrb/node_map_names.h"
#include "zrb/zrb_exception.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Zrb::KitHandle;
using Zrb::WaitStatus;
using Zrb::Driver::GenICamDevice;
using Zrb::Driver::ImageStream;
using Zrb::Driver::MultiPartImage;
using Zrb::Test::MockCamera;
namespace GenApi = Zrb::GenApi;

class DeviceTest : public ::testing::Test {
protected:
    MockCamera camera_;
    // Declared after the workspace: every handle of a test is given back
    // while the workspace still exists.
    Zrb::Test::LiveHandleCheck handles_;
};

// A device without a stream factory, to show what the base class does.
class BareDevice : public Zrb::Device {
public:
    // BareDevice overrides nothing, so its calls reach Device's defaults for the device image,
    // streams and stream count.
    explicit BareDevice(KitHandle handle) : Device(std::move(handle)) {}
};

// The null check runs before any kit call, so the message is RequireHandle's.
TEST_F(DeviceTest, NeedsADriverHandle) {
    EXPECT_THAT([] { GenICamDevice::Create(nullptr); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle must not be null")));
}

// Create takes its own reference, so resetting the caller's KitHandle leaves the device working:
// it still reports 2 streams and its Device map.
TEST_F(DeviceTest, KeepsItsOwnReferenceToTheDriverHandle) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    EXPECT_EQ(device->Handle(), handle.get());
    handle.reset();
    // Still usable with the caller's reference gone.
    EXPECT_EQ(device->StreamCount(), 2u);
    EXPECT_NE(device->NodeMap(Zrb::NodeMapNames::Device), nullptr);
}

// The names come back sorted by the table's std::map, not in the driver's order. Asking twice
// gives the same shared map, and a name the device did not report, such as VinDevice, is
// out_of_range.
TEST_F(DeviceTest, RegistersTheEnumerableNodeMaps) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    EXPECT_THAT(device->NodeMapNames(),
                ElementsAre(L"Device", L"TLDevice", L"TLInterface", L"TLSystem"));
    auto remote = device->NodeMap(Zrb::NodeMapNames::Device);
    EXPECT_EQ(remote, device->NodeMap(L"Device"));
    EXPECT_EQ(remote->Name(), L"Device");
    EXPECT_EQ(remote->Description(), L"Remote device features of Mock Camera");
    EXPECT_EQ(remote->Node<GenApi::IntegerNode>(L"Width")->GetValue(), 640);
    EXPECT_EQ(device->NodeMap(L"TLSystem")->Node<GenApi::StringNode>(L"TLVendorName")->ToString(),
              L"ZR Mock");
    EXPECT_THAT([&] { device->NodeMap(Zrb::NodeMapNames::VinDevice); },
                ThrowsMessage<std::out_of_range>(StrEq("no node map for name")));
}

// The legacy device reports no enumerable maps, so the only name is "Device" and it still resolves
// nodes.
TEST_F(DeviceTest, RegistersTheLegacyNodeMapUnderDevice) {
    KitHandle handle = camera_.OpenDevice("Legacy");
    auto device = GenICamDevice::Create(handle.get());
    EXPECT_THAT(device->NodeMapNames(), ElementsAre(L"Device"));
    EXPECT_EQ(
        device->NodeMap(L"Device")->Node<GenApi::StringNode>(L"DeviceSerialNumber")->ToString(),
        L"2");
}

// Each slot is made once and then returned again. Indexes 2, 1000 and the largest size_t are all
// beyond the count of 2, which checks that no index wraps around.
TEST_F(DeviceTest, HasAStreamSlotPerDriverStream) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    ASSERT_EQ(device->StreamCount(), 2u);
    auto first = device->Stream(0);
    EXPECT_NE(std::dynamic_pointer_cast<ImageStream>(first), nullptr);
    EXPECT_EQ(device->Stream(0), first);
    EXPECT_NE(device->Stream(1), first);
    for (std::size_t index : {std::size_t{2}, std::size_t{1000}, static_cast<std::size_t>(-1)}) {
        EXPECT_THAT([&] { device->Stream(index); },
                    ThrowsMessage<std::out_of_range>(StrEq("stream index out of range")));
    }
}

// CreateStream makes a new object of the asked kind for an existing index. The legacy kind is
// refused with logic_error, and index 5, beyond the 2 streams, is out_of_range.
TEST_F(DeviceTest, MakesEachKindOfStreamButNoLegacyOne) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    EXPECT_NE(std::dynamic_pointer_cast<Zrb::Driver::CompositeStream>(
                  device->CreateStream(0, Zrb::StreamType::Composite)),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Zrb::Driver::PointCloudStream>(
                  device->CreateStream(0, Zrb::StreamType::PointCloud)),
              nullptr);
    EXPECT_THAT(
        [&] { device->CreateStream(0, Zrb::StreamType::Legacy); },
        ThrowsMessage<std::logic_error>(StrEq("legacy stream cannot be created from handle")));
    EXPECT_THAT([&] { device->CreateStream(5, Zrb::StreamType::Image); },
                ThrowsMessage<std::out_of_range>(StrEq("stream index out of range")));
}

// GenICamDevice has its own device-image message. The bare device, built from a shared reference
// to the same handle, shows the base messages and reports no streams.
TEST_F(DeviceTest, HasNoDeviceImage) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    EXPECT_THAT(
        [&] { device->DeviceImage(); },
        ThrowsMessage<std::logic_error>(StrEq("ModCedar devices do not support a device image")));
    auto bare = std::make_shared<BareDevice>(Zrb::ShareHandle(handle.get()));
    EXPECT_THAT([&] { bare->DeviceImage(); },
                ThrowsMessage<std::logic_error>(StrEq("device image not implemented")));
    EXPECT_THAT([&] { bare->CreateStream(0, Zrb::StreamType::Image); },
                ThrowsMessage<std::logic_error>(StrEq("streams not implemented")));
    EXPECT_EQ(bare->StreamCount(), 0u);
    EXPECT_THAT([&] { bare->Stream(0); },
                ThrowsMessage<std::out_of_range>(StrEq("stream index out of range")));
}

// Only the Acquisition and Transfer sources exist. Events after Unsubscribe are not seen, so the
// second start and stop add nothing and exactly 2 events are recorded: started, then stopped.
TEST_F(DeviceTest, ForwardsTheDriversNotifications) {
    KitHandle handle = camera_.OpenDevice("Camera");
    auto device = GenICamDevice::Create(handle.get());
    auto acquisition = device->Notifications(Zrb::NotificationSources::Acquisition);
    ASSERT_NE(acquisition, nullptr);
    ASSERT_NE(device->Notifications(Zrb::NotificationSources::Transfer), nullptr);
    EXPECT_EQ(device->Notifications(L"Other"), nullptr);

    std::vector<Zrb::NotifyArgs> seen;
    const uint64_t cookie =
        acquisition->Subscribe([&](const Zrb::NotifyArgs& args) { seen.push_back(args); });
    auto stream = std::dynamic_pointer_cast<ImageStream>(device->Stream(0));
    stream->Start();
    stream->Stop();
    acquisition->Unsubscribe(cookie);
    stream->Start();
    stream->Stop();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event, ZRCDRIVER_EVENT_ACQUISITION_STARTED);
    EXPECT_EQ(seen[0].text, "acquisition started on CameraStream");
    EXPECT_EQ(seen[1].event, ZRCDRIVER_EVENT_ACQUISITION_STOPPED);
}

// An image handle and a stream handle are refused by the wrapper's own type check. A handle whose
// references were all given back, with the stream released before the device, fails in the kit and
// gives its ZrbException.
TEST_F(DeviceTest, RefusesHandlesThatAreNoDevice) {
    KitHandle image = Zrb::Test::BuildImage(4, 4);
    EXPECT_THAT([&] { GenICamDevice::Create(image.get()); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle is no device")));
    KitHandle device = camera_.OpenDevice("Camera");
    KitHandle stream = MockCamera::StreamOf(device.get());
    EXPECT_THAT([&] { GenICamDevice::Create(stream.get()); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle is no device")));
    ZRBHandle released = device.get();
    stream.reset();
    device.reset();
    EXPECT_THAT([&] { GenICamDevice::Create(released); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("invalid object handle")));
}

class StreamTest : public DeviceTest {
protected:
    // The KitHandle from OpenDevice is gone at the end of the statement. The device keeps its own
    // reference, and device_ keeps the device alive for the stream.
    std::shared_ptr<ImageStream> openStream(const char* deviceId) {
        device_ = GenICamDevice::Create(camera_.OpenDevice(deviceId).get());
        return std::dynamic_pointer_cast<ImageStream>(device_->Stream(0));
    }

    std::shared_ptr<Zrb::Device> device_;
};

// A live handle of the wrong kind is refused with invalid_argument, just as null is.
TEST_F(StreamTest, NeedsAStreamHandle) {
    EXPECT_THAT([] { ImageStream::Create(nullptr); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle must not be null")));
    KitHandle device = camera_.OpenDevice("Camera");
    EXPECT_THAT([&] { ImageStream::Create(device.get()); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle is no stream")));
}

// A stream made straight from a handle is not running and not legacy, and its single map,
// TLDatastream, is described by the driver.
TEST_F(StreamTest, MadeFromAHandleRegistersItsNodeMap) {
    KitHandle device = camera_.OpenDevice("Camera");
    KitHandle handle = MockCamera::StreamOf(device.get());
    auto stream = ImageStream::Create(handle.get());
    EXPECT_EQ(stream->Handle(), handle.get());
    EXPECT_NE(stream->EngineHandle(), nullptr);
    EXPECT_FALSE(stream->IsRunning());
    EXPECT_FALSE(stream->IsLegacy());
    EXPECT_THAT(stream->NodeMapNames(), ElementsAre(L"TLDatastream"));
    auto map = stream->NodeMap(Zrb::NodeMapNames::TLDatastream);
    EXPECT_EQ(map->Description(), L"Data stream CameraStream");
    EXPECT_EQ(map->Node<GenApi::StringNode>(L"StreamID")->ToString(), L"CameraStream");
}

// Four images are taken. Each must be a one-plane UINT8 MultiPartImage whose VinBuffer SizeFilled
// is width times height, one byte a pixel. The sample at column 3, row 2 is the frame's first
// sample plus 3 + 2 * kWidth, wrapped at 256: a first sample of 10 gives (13 + 2 * kWidth) % 256.
TEST_F(StreamTest, DeliversMultiPartImagesWithTheirBufferNodeMap) {
    auto stream = openStream("Camera");
    stream->Start();
    EXPECT_TRUE(stream->IsRunning());
    int64_t previousFrame = -1;
    for (int image = 0; image < 4; ++image) {
        const Zrb::WaitResult result = stream->WaitFor(10.0);
        ASSERT_EQ(result.status, WaitStatus::Ok);
        auto delivered = std::dynamic_pointer_cast<MultiPartImage>(result.image);
        ASSERT_NE(delivered, nullptr);
        EXPECT_EQ(delivered->Width(), MockCamera::kWidth);
        EXPECT_EQ(delivered->Height(), MockCamera::kHeight);
        ASSERT_EQ(delivered->PlaneCount(), 1);
        EXPECT_EQ(delivered->DataType(0), ZRCIMG_DT_UINT8);

        EXPECT_THAT(delivered->NodeMapNames(), ElementsAre(L"VinBuffer"));
        auto buffer = delivered->NodeMap(Zrb::NodeMapNames::VinBuffer);
        EXPECT_EQ(buffer->Node<GenApi::IntegerNode>(L"SizeFilled")->GetValue(),
                  MockCamera::kWidth * MockCamera::kHeight);
        // A busy machine may make the camera drop a frame; the frame number
        // tells which file was shown.
        const int64_t frame = buffer->Node<GenApi::IntegerNode>(L"FrameID")->GetValue();
        EXPECT_GT(frame, previousFrame);
        previousFrame = frame;

        auto plane = delivered->Plane(0);
        const int first = MockCamera::FirstSample(static_cast<int>(frame));
        EXPECT_EQ(static_cast<int>(*plane->Address(0, 0)), first);
        EXPECT_EQ(static_cast<int>(*plane->Address(3, 2)),
                  (first + 3 + 2 * MockCamera::kWidth) % 256);
    }
    stream->Stop();
    EXPECT_FALSE(stream->IsRunning());
    // Stop wakes the wait with Abort and no image instead of letting it run for 10 s.
    const Zrb::WaitResult afterStop = stream->WaitFor(10.0);
    EXPECT_EQ(afterStop.status, WaitStatus::Abort);
    EXPECT_EQ(afterStop.image, nullptr);
}

// Stream 1 follows the device's PixelFormat, which is set before each Start. SizeFilled must be
// 640 * 480 * bytes per pixel: 307200 for Mono8, 614400 for Mono16 and 921600 for RGB8.
TEST_F(StreamTest, SizeFilledIsTheByteSizeOfEveryPixelFormat) {
    // The pattern stream shows the device's own format: Mono16, RGB8.
    struct Format {
        const wchar_t* name;
        int64_t bytesPerPixel;
    };
    device_ = GenICamDevice::Create(camera_.OpenDevice("Camera").get());
    auto stream = std::dynamic_pointer_cast<ImageStream>(device_->Stream(1));
    auto remote = device_->NodeMap(L"Device");
    for (const Format format : {Format{L"Mono8", 1}, Format{L"Mono16", 2}, Format{L"RGB8", 3}}) {
        remote->Node<GenApi::ValueNode>(L"PixelFormat")->FromString(format.name);
        stream->Start();
        const Zrb::WaitResult result = stream->WaitFor(10.0);
        ASSERT_EQ(result.status, WaitStatus::Ok);
        auto delivered = std::dynamic_pointer_cast<MultiPartImage>(result.image);
        const int64_t size =
            delivered->NodeMap(L"VinBuffer")->Node<GenApi::IntegerNode>(L"SizeFilled")->GetValue();
        EXPECT_EQ(size, int64_t{640} * 480 * format.bytesPerPixel) << format.name;
        stream->Stop();
    }
}

// The "Slow" device delivers nothing within 0.3 s, which WaitFor passes as 300 ms. The lower bound
// of 290 ms allows for clock rounding, and a timeout leaves the stream running.
TEST_F(StreamTest, TimesOutWithoutAnImage) {
    auto stream = openStream("Slow");
    stream->Start();
    const auto start = std::chrono::steady_clock::now();
    const Zrb::WaitResult result = stream->WaitFor(0.3);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, WaitStatus::Timeout);
    EXPECT_EQ(result.image, nullptr);
    EXPECT_GE(waited, std::chrono::milliseconds(290));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(stream->IsRunning());
}

// NaN is refused before the driver is called.
TEST_F(StreamTest, RefusesATimeoutThatIsNoNumber) {
    auto stream = openStream("Camera");
    EXPECT_THAT([&] { stream->WaitFor(std::nan("")); },
                ThrowsMessage<std::invalid_argument>(StrEq("timeout must be a number")));
}

// TryStop and TryAbort return true on success. After Abort a wait ends at once with Abort, and at
// the end the driver itself reports the stream as stopped.
TEST_F(StreamTest, StopsAndAbortsClearTheRunningFlag) {
    auto stream = openStream("Camera");
    stream->Start();
    EXPECT_TRUE(stream->TryStop());
    EXPECT_FALSE(stream->IsRunning());
    stream->Start();
    stream->Abort();
    EXPECT_FALSE(stream->IsRunning());
    EXPECT_EQ(stream->WaitFor(10.0).status, WaitStatus::Abort);
    stream->Start();
    EXPECT_TRUE(stream->TryAbort());
    EXPECT_FALSE(stream->IsRunning());
    EXPECT_EQ(ZRCDriverStreamIsRunning(stream->Handle()), 0);
}

// Both kit failures arrive as ZrbException with the driver's text. The refused second Start leaves
// the first acquisition running and delivering.
TEST_F(StreamTest, AFailedStartOrStopRaisesTheKitError) {
    auto stream = openStream("Camera");
    EXPECT_THAT([&] { stream->Stop(); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("data stream not started")));
    stream->Start();
    EXPECT_THAT([&] { stream->Start(); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("acquisition engine already started")));
    EXPECT_TRUE(stream->IsRunning());
    EXPECT_EQ(stream->WaitFor(10.0).status, WaitStatus::Ok);
}

TEST_F(StreamTest, AStartWhoseDataStreamFailsLeavesTheEngineStopped) {
    auto stream = openStream("Camera");
    // The data stream alone is running already; the engine then is started
    // and must be stopped again when the data stream refuses to start.
    stream->StartDataStream();
    EXPECT_THAT([&] { stream->Start(); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("data stream already started")));
    EXPECT_FALSE(stream->IsRunning());
    // The engine was stopped again by Start, so stopping it by hand fails. StopDataStream then
    // ends the data stream that was started by hand.
    EXPECT_THAT([&] { stream->StopEngine(); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("acquisition engine not started")));
    stream->StopDataStream();
}

// Destroying the wrapper stops the driver's stream. A new wrapper on the same handle starts and
// delivers, which shows the engine was stopped too.
TEST_F(StreamTest, DestroyingARunningStreamStopsIt) {
    KitHandle device = camera_.OpenDevice("Camera");
    KitHandle handle = MockCamera::StreamOf(device.get());
    auto stream = ImageStream::Create(handle.get());
    stream->Start();
    EXPECT_NE(ZRCDriverStreamIsRunning(handle.get()), 0);
    stream.reset();
    EXPECT_EQ(ZRCDriverStreamIsRunning(handle.get()), 0);
    // The engine was stopped too: both start again without complaint.
    auto again = ImageStream::Create(handle.get());
    again->Start();
    EXPECT_EQ(again->WaitFor(10.0).status, WaitStatus::Ok);
}

// Pools are kept in the order they were registered, and a count of 0 is refused without changing
// the list. The driver announces 8 + 2 = 10 buffers.
TEST_F(StreamTest, RegistersFlowSetPools) {
    auto stream = openStream("Camera");
    stream->RegisterFlowSetPool(8);
    stream->RegisterFlowSetPool(2);
    EXPECT_THAT(stream->FlowSetPools(), ElementsAre(8, 2));
    EXPECT_THAT([&] { stream->RegisterFlowSetPool(0); },
                ThrowsMessage<std::out_of_range>(HasSubstr("buffer count")));
    EXPECT_THAT(stream->FlowSetPools(), ElementsAre(8, 2));
    EXPECT_EQ(stream->NodeMap(L"TLDatastream")
                  ->Node<GenApi::IntegerNode>(L"StreamAnnouncedBufferCount")
                  ->GetValue(),
              10);
}

// The image holds its own references, so after the stream and device are gone it still gives its
// width and its VinBuffer SizeFilled.
TEST_F(StreamTest, ImagesOutliveTheirStreamAndDevice) {
    std::shared_ptr<Zrb::Image> image;
    {
        auto stream = openStream("Camera");
        stream->Start();
        image = stream->WaitFor(10.0).image;
        stream.reset();
        device_.reset();
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), MockCamera::kWidth);
    EXPECT_EQ(std::dynamic_pointer_cast<MultiPartImage>(image)
                  ->NodeMap(L"VinBuffer")
                  ->Node<GenApi::IntegerNode>(L"SizeFilled")
                  ->GetValue(),
              MockCamera::kWidth * MockCamera::kHeight);
}

}  // namespace
