/*
 * Exercises discovery and device opening through the mock transport layer inside a MockWorkspace.
 * Without a description file, only the default mock device appears, and only when the mock flag is
 * given. A ZRMockTL.json description written into the workspace defines the interfaces, devices
 * and streams. Malformed, unreadable or invalid descriptions fail discovery with a reason, and
 * unknown tokens, null arguments and wrong handle kinds fail with recorded texts. The legacy mock
 * device exposes a single legacy node map and no regular maps.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver_test_support.h"
#include "kit_test/mock_workspace.h"

using namespace Contracts::Kit::Test;

namespace {

// Counts the devices a discovery with these flags finds; 999 marks a failed discovery, a count no
// check here expects.
size_t discoveredCount(uint32_t flags) {
    Handle discovery;
    if (ZRCDriverDiscover(flags, discovery.out()) != 0) {
        return 999;
    }
    size_t count = 0;
    EXPECT_EQ(ZRCDriverDiscoveryCount(discovery.get(), &count), 0);
    return count;
}

std::string deviceInfo(void* device, int32_t item) {
    return twoCallText<char>([&](char* buffer, size_t* size) {
        return ZRCDriverDeviceInfo(device, item, buffer, size);
    });
}

TEST(DiscoveryTest, WithoutDescriptionTheMockLayerOffersTheDefaultDevice) {
    MockWorkspace workspace;
    // Without the mock flag nothing is found, whether or not the ignore flag is added; with both
    // flags the default device appears.
    EXPECT_EQ(discoveredCount(0), 0u);
    EXPECT_EQ(discoveredCount(ZRCDRIVER_DISCOVER_IGNORE_VINS), 0u);
    EXPECT_EQ(discoveredCount(ZRCDRIVER_DISCOVER_INCLUDE_MOCK | ZRCDRIVER_DISCOVER_IGNORE_VINS),
              1u);
    Handle device = openFirstMockDevice();
    EXPECT_EQ(deviceInfo(device.get(), ZRCDRIVER_INFO_MODEL), "Mock Camera (Default)");
    EXPECT_EQ(ZRCDriverStreamCount(device.get()), 1);
}

TEST(DiscoveryTest, TheWorkspaceDescriptionDefinesDevicesAndStreams) {
    MockWorkspace workspace;
    workspace.write("ZRMockTL.json", kWorkspaceMockConfig);
    Handle discovery;
    ASSERT_EQ(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, discovery.out()), 0);
    size_t count = 0;
    ASSERT_EQ(ZRCDriverDiscoveryCount(discovery.get(), &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_SERIAL_NUMBER), "12345");
    EXPECT_EQ(discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_USER_NAME), "MockDevice");
    EXPECT_EQ(discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_INTERFACE_ID), "MyInterface0");
    EXPECT_EQ(discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_TRANSPORT_LAYER_ID), "ZRMockTL.cti");
    // Index 1 is past the single entry and item 42 is no known item, so twoCallText turns both
    // failures into "<failed>".
    EXPECT_EQ(discoveryInfo(discovery.get(), 1, ZRCDRIVER_INFO_ID), "<failed>");
    EXPECT_EQ(discoveryInfo(discovery.get(), 0, 42), "<failed>");

    Handle device = openFirstMockDevice();
    EXPECT_EQ(deviceInfo(device.get(), ZRCDRIVER_INFO_ID), "MyDevice0");
    EXPECT_EQ(deviceInfo(device.get(), ZRCDRIVER_INFO_VERSION), "1.0");
    Handle stream = streamOf(device.get());
    Handle id = nodeOf(stream.get(), "TLDatastream", "StreamID");
    EXPECT_EQ(textOf(id.get()), L"MyStream0");
    Handle second;
    // The description defines one stream, so index 1 is refused with a recorded reason.
    EXPECT_LT(ZRCDriverGetStream(device.get(), 1, second.out()), 0);
    EXPECT_EQ(readRecordedError().text, "stream index out of range");
}

TEST(DiscoveryTest, BadDescriptionsFailDiscoveryWithTheReason) {
    struct Case {
        const char* content;
        const char* error;
    };
    // Each case breaks one rule: truncated JSON, a non-object root, a non-array interface list, an
    // interface without ID, a number too large for a double (reported as malformed JSON), a
    // negative width and an unknown pixel format.
    for (const Case c :
         {Case{"{ \"ID\": ", "ZRMockTL.json: malformed JSON"},
          Case{"[]", "ZRMockTL.json: the description must be an object"},
          Case{"{\"Interfaces\": 3}", "needs an array \"Interfaces\""},
          Case{"{\"Interfaces\": [{\"Devices\": []}]}", "an interface needs an \"ID\""},
          Case{"{\"Interfaces\": [{\"ID\": \"i\", \"Devices\": [{\"ID\": 1.5e400}]}]}",
               "malformed JSON"},
          Case{"{\"Interfaces\": [{\"ID\": \"i\", \"Devices\": [{\"ID\": \"d\", \"Width\": -3}]}]}",
               "\"Width\" must be an integer"},
          Case{"{\"Interfaces\": [{\"ID\": \"i\", \"Devices\": [{\"ID\": \"d\", \"PixelFormat\": "
               "\"BGR\"}]}]}",
               "\"PixelFormat\" must be"}}) {
        // A fresh workspace per case, so each description is read alone.
        MockWorkspace workspace;
        workspace.write("ZRMockTL.json", c.content);
        void* discovery = nullptr;
        EXPECT_LT(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, &discovery), 0) << c.content;
        // A failed discovery leaves the out handle null.
        EXPECT_EQ(discovery, nullptr);
        EXPECT_NE(readRecordedError().text.find(c.error), std::string::npos)
            << readRecordedError().text;
        // Without the mock layer the description is not read at all.
        EXPECT_EQ(discoveredCount(0), 0u);
    }
}

TEST(DiscoveryTest, AnUnreadableDescriptionFailsDiscovery) {
    MockWorkspace workspace;
    // A folder in the description's place exists but cannot be read as a file.
    std::filesystem::create_directory(workspace.folder() / "ZRMockTL.json");
    void* discovery = nullptr;
    EXPECT_LT(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, &discovery), 0);
    EXPECT_NE(readRecordedError().text.find("ZRMockTL.json: cannot read"), std::string::npos)
        << readRecordedError().text;
}

TEST(DiscoveryTest, UnknownTokensAndNullArgumentsFail) {
    MockWorkspace workspace;
    void* device = nullptr;
    EXPECT_LT(ZRCDriverOpenDevice("ZRMockTL.cti::Nowhere::Nothing", &device), 0);
    EXPECT_EQ(readRecordedError().text,
              "no device for access token \"ZRMockTL.cti::Nowhere::Nothing\"");
    EXPECT_LT(ZRCDriverOpenDevice(nullptr, &device), 0);
    EXPECT_LT(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, nullptr), 0);
    // The recorded text names the null device handle.
    EXPECT_LT(ZRCDriverStreamCount(nullptr), 0);
    EXPECT_EQ(readRecordedError().text, "device handle must not be null");
    Handle image;
    ASSERT_EQ(ZRCImgCreate(2, 2, 1, ZRCIMG_DT_UINT8, 0, image.out()), 0);
    // A live image handle is refused as not being a device.
    EXPECT_LT(ZRCDriverStreamCount(image.get()), 0);
    EXPECT_EQ(readRecordedError().text, "handle is no device");
    // The query form answers 0 for a non-device, while the count form fails with a negative
    // status.
    EXPECT_EQ(ZRCDriverHasNodeMaps(image.get()), 0);
    EXPECT_LT(ZRCDriverNodeMapCount(image.get()), 0);
}

TEST(DiscoveryTest, TheLegacyDeviceHasOneNodeMapOnly) {
    MockWorkspace workspace;
    Handle device;
    ASSERT_EQ(ZRCDriverOpenDevice(ZRCDRIVER_LEGACY_MOCK_TOKEN, device.out()), 0);
    // The legacy device reports no regular node maps and a count of 0, yet its one legacy map
    // resolves features such as Width.
    EXPECT_EQ(ZRCDriverHasNodeMaps(device.get()), 0);
    EXPECT_NE(ZRCDriverHasLegacyNodeMap(device.get()), 0);
    EXPECT_EQ(ZRCDriverNodeMapCount(device.get()), 0);
    Handle map;
    ASSERT_EQ(ZRCDriverGetLegacyNodeMap(device.get(), map.out()), 0);
    Handle width;
    EXPECT_EQ(ZRGenApiGetNode(map.get(), "Width", width.out()), 0);

    Handle normal = openFirstMockDevice();
    Handle none;
    // A device from the regular mock path has no legacy map and says so.
    EXPECT_LT(ZRCDriverGetLegacyNodeMap(normal.get(), none.out()), 0);
    EXPECT_EQ(readRecordedError().text, "object has no legacy node map");
}

}  // namespace
