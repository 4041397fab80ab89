// Images per second from a 1024 x 1024 Mono8 GStreamer source run as fast
// as it is taken: through the kit's pipeline stream and its wait (reading
// SizeFilled and releasing each image, as the script lab does), against
// GStreamer alone pulling the very same pipeline into its application
// sink, in turns within one run. Goal: the kit at least 0.8 of GStreamer's
// rate.
//   kit_pipeline_bench [seconds per turn = 2] [turns = 5]
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ZRCDriver.h"
#include "ZRGenApi.h"
#include "glib_holder.h"
#include "gst_holder.h"
#include "kit_test/mock_workspace.h"
#include "pipeline_description.h"
#include "size_filled.h"
#include "test_support/median.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using Contracts::Kit::GLib::GObjectRef;
using Contracts::Kit::GStreamer::MiniObjectRef;
using zrbBase::Handle;

constexpr double kGoalRatio = 0.8;
constexpr const char* kSource =
    "videotestsrc pattern=solid-color foreground-color=0xff808080 "
    "! video/x-raw,format=GRAY8,width=1024,height=1024";

[[noreturn]] void Fail(const std::string& what) {
    fprintf(stderr, "pipeline_bench: %s\n", what.c_str());
    exit(1);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Through the kit: the mock layer's device whose stream runs the source.
double KitTurn(double seconds) {
    Handle device;
    if (ZRCDriverOpenDevice("ZRMockTL.cti::Bench::Pipeline", device.out()) != 0) {
        Fail("cannot open the device: " + zrbBase::readRecordedError().text);
    }
    Handle stream;
    ZRCDriverGetStream(device.get(), 0, stream.out());
    ZRCDriverRegisterFlowSetPool(stream.get(), 6);
    if (ZRCDriverAcquisitionStart(stream.get()) != 0) {
        Fail("cannot start: " + zrbBase::readRecordedError().text);
    }
    int64_t images = 0;
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds) {
        Handle composite;
        if (ZRCDriverStreamWait(stream.get(), 10000, composite.out()) != ZRCDRIVER_WAIT_OK) {
            Fail("wait failed: " + zrbBase::readRecordedError().text);
        }
        if (Contracts::Kit::Bench::sizeFilled(composite.get()) != 1024 * 1024) {
            Fail("an image of the wrong size");
        }
        ++images;
    }
    const double rate = static_cast<double>(images) / SecondsSince(start);
    ZRCDriverAcquisitionAbort(stream.get());
    return rate;
}

// GStreamer alone, the same pipeline.
double GStreamerTurn(double seconds) {
    using namespace Contracts::Kit::GStreamer;
    const std::string description = pipelineDescription(kSource, FrameFormat{}, false);
    auto pipeline = GObjectRef<GstElement>::adopt(
        GST_ELEMENT(gst_object_ref_sink(gst_parse_launch(description.c_str(), nullptr))));
    auto sink =
        GObjectRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), kSinkName));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    int64_t images = 0;
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds) {
        MiniObjectRef<GstSample> sample(
            gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND));
        if (!sample || gst_buffer_get_size(gst_sample_get_buffer(sample.get())) != 1024 * 1024) {
            Fail("GStreamer delivered no image of the right size");
        }
        ++images;
    }
    const double rate = static_cast<double>(images) / SecondsSince(start);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 2.0;
    const int turns = argc > 2 ? atoi(argv[2]) : 5;
    if (seconds <= 0 || turns < 1) {
        Fail("usage: kit_pipeline_bench [seconds per turn] [turns]");
    }
    gst_init(nullptr, nullptr);
    const Contracts::Kit::Test::MockWorkspace workspace;
    workspace.write("ZRMockTL.json",
                    std::string(R"({ "Interfaces": [ { "ID": "Bench", "Devices": [ )"
                                R"({ "ID": "Pipeline", "PixelFormat": "Mono8", )"
                                R"("AcquisitionFrameRate": 0, "Streams": [ { "Pipeline": ")") +
                        kSource + R"(" } ] } ] } ] })");
    // Unreported: the first runs of each warm caches, the registry and the
    // allocator up.
    KitTurn(seconds / 2);
    GStreamerTurn(seconds / 2);
    std::vector<double> kit;
    std::vector<double> alone;
    for (int turn = 0; turn < turns; ++turn) {
        kit.push_back(KitTurn(seconds));
        alone.push_back(GStreamerTurn(seconds));
        printf("turn %d: kit %.0f images/s, GStreamer alone %.0f images/s\n", turn + 1, kit.back(),
               alone.back());
    }
    const double ratio = TestSupport::median(kit) / TestSupport::median(alone);
    printf("1024 x 1024 Mono8, as fast as taken (medians of %d turns of %.1f s):\n", turns,
           seconds);
    printf("  through the kit's stream: %.0f images/s\n", TestSupport::median(kit));
    printf("  GStreamer alone:          %.0f images/s\n", TestSupport::median(alone));
    printf("  ratio kit / GStreamer:    %.2f (goal >= %.1f: %s)\n", ratio, kGoalRatio,
           ratio >= kGoalRatio ? "met" : "NOT met");
    return 0;
}
