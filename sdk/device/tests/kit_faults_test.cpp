/*
 * Tests how the driver classes behave when kit calls are made to fail, or to return forced values,
 * through the kit_faults hooks. The faults hit node map counts and names while a GenICamDevice
 * opens, node map and node lookups, node types and descriptions. KitFaultTest opens devices from a
 * MockCamera and clears every fault in its destructor, so no fault reaches the next test. Several
 * tests clear the faults midway and repeat the call, to show the failure left nothing broken
 * behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ZRGenApi.h"
#include "kit_test/kit_faults.h"
#include "support/kit_objects.h"
#include "support/mock_camera.h"
#include "zrb/driver/genicam_device.h"
#include "zrb/driver/image_stream.h"
#include "zrb/genapi/node_map.h"

namespace {

using Contracts::Kit::Test::FailKitCall;
using Contracts::Kit::Test::FaultCall;
using Contracts::Kit::Test::ForceKitValue;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Zrb::Test::MockCamera;
namespace GenApi = Zrb::GenApi;

// The offset from 0x80000002 is 0x2E = 46, which CheckKit maps to out_of_range; that is why every
// injected failure here surfaces as out_of_range.
constexpr int32_t kOutOfRange = static_cast<int32_t>(0x80000030);

class KitFaultTest : public ::testing::Test {
protected:
    ~KitFaultTest() override { Contracts::Kit::Test::ClearKitFaults(); }

    // The KitHandle from OpenDevice is a temporary released when this statement ends, yet the
    // returned device is used afterwards.
    std::shared_ptr<Zrb::Device> openDevice(const char* id = "Camera") {
        return Zrb::Driver::GenICamDevice::Create(camera_.OpenDevice(id).get());
    }

    MockCamera camera_;
    Zrb::Test::LiveHandleCheck handles_;
};

TEST_F(KitFaultTest, ANodeMapCountOfZeroLeavesTheTableEmpty) {
    // A forced count of zero still opens the device, with no node maps; its stream lists none
    // either.
    ForceKitValue("ZRCDriverNodeMapCount", 0);
    auto device = openDevice();
    EXPECT_TRUE(device->NodeMapNames().empty());
    EXPECT_THAT([&] { device->NodeMap(L"Device"); },
                ThrowsMessage<std::out_of_range>(StrEq("no node map for name")));
    auto stream = std::dynamic_pointer_cast<Zrb::Driver::ImageStream>(device->Stream(0));
    EXPECT_TRUE(stream->NodeMapNames().empty());
}

TEST_F(KitFaultTest, AFailedNodeMapCountOrNameFailsTheDevice) {
    FailKitCall("ZRCDriverNodeMapCount", kOutOfRange);
    EXPECT_THAT([&] { openDevice(); }, ThrowsMessage<std::out_of_range>(
                                           StrEq("injected failure of ZRCDriverNodeMapCount")));
    // ZRCDriverNodeMapName is failed once at its size call and once at its text call, and either
    // failure aborts the open.
    for (const FaultCall call : {FaultCall::Size, FaultCall::Text}) {
        Contracts::Kit::Test::ClearKitFaults();
        FailKitCall("ZRCDriverNodeMapName", kOutOfRange, call);
        EXPECT_THAT([&] { openDevice(); }, ThrowsMessage<std::out_of_range>(
                                               StrEq("injected failure of ZRCDriverNodeMapName")));
    }
}

TEST_F(KitFaultTest, TypesZeroAndMinusOneAreNoNode) {
    auto map = openDevice()->NodeMap(L"Device");
    // Types 0 and -1 are refused outright, while other unknown values still give a node.
    for (const int32_t type : {0, -1}) {
        ForceKitValue("ZRGenApiNodeType", type);
        EXPECT_THAT([&] { map->Node(L"Width"); },
                    ThrowsMessage<std::runtime_error>(StrEq("invalid node type")));
    }
    Contracts::Kit::Test::ClearKitFaults();
    EXPECT_EQ(map->Node<GenApi::IntegerNode>(L"Width")->GetValue(), 640);
}

// One injected failure: the kit entry, which of its calls fails, and the fixed message expected in
// place of the kit text.
struct FixedTextCase {
    const char* name;
    const char* entry;
    FaultCall call;
    const char* text;
};

class FixedTexts : public KitFaultTest, public ::testing::WithParamInterface<FixedTextCase> {};

TEST_P(FixedTexts, NameTheStepThatFailedWithTheKitsExceptionType) {
    const FixedTextCase& c = GetParam();
    auto device = openDevice();
    // The fault is set after the device is open, so only the node map and node reads meet it.
    FailKitCall(c.entry, kOutOfRange, c.call);
    // Each step lies on the path from NodeMap to Node, so one expression covers every case.
    EXPECT_THAT([&] { device->NodeMap(L"Device")->Node(L"Width"); },
                ThrowsMessage<std::out_of_range>(StrEq(c.text)));
    // Nothing half made was kept: without the fault it all works.
    Contracts::Kit::Test::ClearKitFaults();
    EXPECT_EQ(device->NodeMap(L"Device")->Node<GenApi::IntegerNode>(L"Width")->GetValue(), 640);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FixedTexts,
    ::testing::Values(
        FixedTextCase{"description_size", "ZRCDriverNodeMapDescription", FaultCall::Size,
                      "failed to get node map description"},
        FixedTextCase{"description_text", "ZRCDriverNodeMapDescription", FaultCall::Text,
                      "failed to get node map description"},
        FixedTextCase{"node_count", "ZRGenApiNodeCount", FaultCall::Any,
                      "failed to get node count"},
        FixedTextCase{"node_name_length", "ZRGenApiNodeName", FaultCall::Size,
                      "failed to get node name length"},
        FixedTextCase{"node_name", "ZRGenApiNodeName", FaultCall::Text, "failed to get node name"},
        FixedTextCase{"node", "ZRGenApiGetNode", FaultCall::Any, "failed to get node"},
        FixedTextCase{"node_type", "ZRGenApiNodeType", FaultCall::Any, "failed to get node type"},
        FixedTextCase{"update_handler", "ZRGenApiRegisterUpdateHandler", FaultCall::Any,
                      "failed to register updated handler"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitFaultTest, AShortDescriptionIsNone) {
    auto device = openDevice();
    // Forcing the description's value to 1 yields an empty description.
    ForceKitValue("ZRCDriverNodeMapDescription", 1);
    EXPECT_EQ(device->NodeMap(L"Device")->Description(), L"");
}

TEST_F(KitFaultTest, AFailedNodeMapLookupIsReportedAndRaised) {
    auto device = openDevice();
    FailKitCall("NMH2GetNodeMap", kOutOfRange);
    const std::string report =
        "C-API call failed; try getting a log by using signetactl or Signeta: "
        R"({"Name": "NMH2GetNodeMap", "ZRC_ERROR_CODE": 48})";
    // The failed lookup is stored in the kit as the report and also raised with the report as its
    // text; 48 is kOutOfRange without its top bit.
    EXPECT_THAT([&] { device->NodeMap(L"TLSystem"); },
                ThrowsMessage<std::out_of_range>(StrEq(report)));
    const Zrb::Test::StoredError stored = Zrb::Test::LastStoredError();
    EXPECT_EQ(stored.code, kOutOfRange);
    EXPECT_EQ(stored.text, report);
    Contracts::Kit::Test::ClearKitFaults();
    // After the fault is cleared, the same name resolves, so the failed lookup did not block later
    // ones.
    EXPECT_EQ(device->NodeMap(L"TLSystem")->Name(), L"TLSystem");
}

}  // namespace
