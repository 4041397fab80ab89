// Images per second from Aravis's GigE Vision fake camera at 1024 x 1024
// Mono8 at its highest rate: received through the kit and the script lab's
// acquisition loop (the acquisition worker over the device layer's stream),
// against Aravis's own acquisition loop (an ArvStream with the same number
// of buffers), in turns on the same camera. Also counts the complete frames
// that the kit dropped for want of a free buffer (goal: none).
//
// The camera runs on 127.0.0.1: run the benchmark in a network namespace
// that holds only loopback, as root:
//   unshare -n sh -c 'ip link set lo up && exec build/release/bench/quillbay_camera_bench'
//   quillbay_camera_bench [seconds per turn = 3] [turns = 3]
#include <arv.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "glib_holder.h"
#include "kit_test/fake_gige_camera.h"
#include "quillbay/acquisition_worker.h"
#include "test_support/median.h"
#include "zrbBase/handle.h"

namespace {

using Clock = std::chrono::steady_clock;
using Contracts::Kit::GLib::GErrorHolder;
using Contracts::Kit::GLib::GObjectRef;
using Contracts::Kit::Test::FakeGigECamera;

constexpr double kGoalRatio = 0.9;
constexpr int kBuffers = 8;
constexpr const char* kDeviceId = "Aravis-Fake-GV01";

struct Turn {
    double imagesPerSecond = 0;
    uint64_t incomplete = 0;
    uint64_t dropped = 0;  // complete frames the receiver had no room for
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "camera_bench: %s\n", what.c_str());
    exit(1);
}

void Check(const GErrorHolder& error, const char* what) {
    if (error) {
        Fail(std::string(what) + ": " + error.get()->message);
    }
}

// Aravis alone: its stream thread fills the buffers, this loop takes each
// one and gives it back.
Turn AravisLoop(double seconds) {
    GErrorHolder error;
    const auto device = GObjectRef<ArvDevice>::adopt(arv_open_device(kDeviceId, error.out()));
    Check(error, "opening the camera");
    arv_gv_device_set_stream_options(ARV_GV_DEVICE(device.get()),
                                     ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
    arv_gv_device_auto_packet_size(ARV_GV_DEVICE(device.get()), nullptr);
    const gint64 payload =
        arv_device_get_integer_feature_value(device.get(), "PayloadSize", error.out());
    Check(error, "reading the payload size");
    const auto stream = GObjectRef<ArvStream>::adopt(
        arv_device_create_stream(device.get(), nullptr, nullptr, error.out()));
    Check(error, "creating the stream");
    g_object_set(stream.get(), "packet-resend", ARV_GV_STREAM_PACKET_RESEND_ALWAYS, "socket-buffer",
                 ARV_GV_STREAM_SOCKET_BUFFER_AUTO, nullptr);
    for (int i = 0; i < kBuffers; ++i) {
        arv_stream_push_buffer(stream.get(), arv_buffer_new_allocate(static_cast<size_t>(payload)));
    }
    arv_device_execute_command(device.get(), "AcquisitionStart", error.out());
    Check(error, "starting the camera");
    Turn turn;
    uint64_t images = 0;
    const Clock::time_point start = Clock::now();
    while (SecondsSince(start) < seconds) {
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream.get(), 100000);
        if (buffer == nullptr) {
            continue;
        }
        if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
            ++images;
        } else {
            ++turn.incomplete;
        }
        arv_stream_push_buffer(stream.get(), buffer);
    }
    turn.imagesPerSecond = static_cast<double>(images) / SecondsSince(start);
    arv_device_execute_command(device.get(), "AcquisitionStop", nullptr);
    return turn;
}

void SetFeature(void* device, const char* name, const wchar_t* value) {
    zrbBase::Handle map;
    zrbBase::Handle node;
    if (ZRCDriverGetNodeMap(device, "Device", map.out()) != 0 ||
        ZRGenApiGetNode(map.get(), name, node.out()) != 0 ||
        ZRGenApiFromString(node.get(), value) != 0) {
        Fail(std::string("setting ") + name);
    }
}

struct LostFrames {
    std::atomic<uint64_t> incomplete{0};
    std::atomic<uint64_t> dropped{0};
};

// The kit's stream under the script lab's acquisition worker, which reads
// each image's SizeFilled and keeps the statistics as in the program.
Turn ThroughTheKit(double seconds) {
    zrbBase::Handle device;
    if (ZRCDriverOpenDevice(FakeGigECamera::kAccessToken, device.out()) != 0) {
        Fail("opening the camera through the kit");
    }
    LostFrames lost;
    uint64_t cookie = 0;
    ZRCDriverRegisterNotification(
        device.get(),
        [](void* context, int32_t event, const char* text) {
            auto* counts = static_cast<LostFrames*>(context);
            if (event == ZRCDRIVER_EVENT_FRAME_LOST) {
                ++(std::string(text).find("incomplete") != std::string::npos ? counts->incomplete
                                                                             : counts->dropped);
            }
        },
        &lost, &cookie);
    zrbBase::Handle streamHandle;
    if (ZRCDriverGetStream(device.get(), 0, streamHandle.out()) != 0 ||
        ZRCDriverRegisterFlowSetPool(streamHandle.get(), kBuffers) != 0) {
        Fail("opening the kit's stream");
    }
    std::atomic<uint64_t> images{0};
    Turn turn;
    {
        Quillbay::AcquisitionWorker worker;
        worker.SetStream(Zrb::Driver::ImageStream::Create(streamHandle.get()));
        worker.SetImageCallback([&](const auto&) { ++images; });
        worker.SetFailureCallback([](const Quillbay::Error& error) { Fail(error.message); });
        const Clock::time_point start = Clock::now();
        if (!worker.Start()) {
            Fail("starting the acquisition worker");
        }
        while (SecondsSince(start) < seconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        turn.imagesPerSecond = static_cast<double>(images.load()) / SecondsSince(start);
        worker.Stop();
    }
    turn.incomplete = lost.incomplete;
    turn.dropped = lost.dropped;
    ZRCDriverUnregisterNotification(device.get(), cookie);
    return turn;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;
    const int turns = argc > 2 ? atoi(argv[2]) : 3;
    if (seconds <= 0 || turns < 1) {
        fprintf(stderr, "usage: %s [seconds per turn] [turns]\n", argv[0]);
        return 2;
    }
    if (!Contracts::Kit::Test::onlyLoopback()) {
        Fail("run in a network namespace that holds only loopback (see the comment on top)");
    }
    FakeGigECamera camera;
    {
        zrbBase::Handle device;
        if (ZRCDriverOpenDevice(FakeGigECamera::kAccessToken, device.out()) != 0) {
            Fail("opening the camera");
        }
        SetFeature(device.get(), "Width", L"1024");
        SetFeature(device.get(), "Height", L"1024");
        SetFeature(device.get(), "PixelFormat", L"Mono8");
        SetFeature(device.get(), "AcquisitionFrameRate", L"1000");  // its highest
    }
    // A short turn each to warm up.
    AravisLoop(0.3);
    ThroughTheKit(0.3);

    std::vector<double> ratios;
    uint64_t dropped = 0;
    printf("%-6s %16s %16s %8s %12s %12s %9s\n", "turn", "Aravis images/s", "kit images/s", "ratio",
           "Aravis incompl.", "kit incompl.", "dropped");
    for (int turn = 1; turn <= turns; ++turn) {
        const Turn aravis = AravisLoop(seconds);
        const Turn kit = ThroughTheKit(seconds);
        ratios.push_back(kit.imagesPerSecond / aravis.imagesPerSecond);
        dropped += kit.dropped;
        printf("%-6d %16.1f %16.1f %8.2f %12llu %12llu %9llu\n", turn, aravis.imagesPerSecond,
               kit.imagesPerSecond, ratios.back(),
               static_cast<unsigned long long>(aravis.incomplete),
               static_cast<unsigned long long>(kit.incomplete),
               static_cast<unsigned long long>(kit.dropped));
    }
    const double ratio = TestSupport::median(ratios);
    printf("\n%d turns of %.1f s each, 1024 x 1024 Mono8, %d buffers, fake camera on 127.0.0.1\n",
           turns, seconds, kBuffers);
    printf("ratio kit / Aravis: %.2f (median of the turns; goal >= %.2f)\n", ratio, kGoalRatio);
    printf("complete frames dropped by the kit: %llu (goal 0)\n",
           static_cast<unsigned long long>(dropped));
    printf("goals %s\n", ratio >= kGoalRatio && dropped == 0 ? "met" : "missed");
    return 0;
}
