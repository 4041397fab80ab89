/*
 * Checks a mock camera's node maps through the kit's C API. Each NodeMapTest fixture makes a
 * temporary workspace current and then opens the first mock device in it. Tests enumerate maps and
 * nodes, compare node kinds and register lengths, and read and write values both as text and as
 * typed values. They also match the error texts that failing calls record, count update-handler
 * calls, and build a map from scratch. Every handle a test obtains is held in a Handle, which
 * releases it at scope exit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "driver_test_support.h"
#include "kit_test/mock_workspace.h"

using namespace Contracts::Kit::Test;

namespace {

class NodeMapTest : public ::testing::Test {
protected:
    // Declared before device, so the folder switch happens before the device opens. Destruction
    // runs in reverse, so the device is released before the folder is removed.
    MockWorkspace workspace;  // no ZRMockTL.json: the default device
    Handle device = openFirstMockDevice();
};

// Names come back in index order, so tests can compare whole ordered vectors.
std::vector<std::string> nodeMapNames(void* owner) {
    std::vector<std::string> names;
    const int32_t count = ZRCDriverNodeMapCount(owner);
    for (int32_t i = 0; i < count; ++i) {
        names.push_back(twoCallText<char>([&](char* buffer, size_t* size) {
            return ZRCDriverNodeMapName(owner, i, buffer, size);
        }));
    }
    return names;
}

TEST_F(NodeMapTest, DeviceAndStreamEnumerateTheirNodeMaps) {
    // Only the device offers notifications. Its four maps and the stream's single map are expected
    // in exactly this order.
    EXPECT_NE(ZRCDriverHasNodeMaps(device.get()), 0);
    EXPECT_EQ(ZRCDriverHasLegacyNodeMap(device.get()), 0);
    EXPECT_NE(ZRCDriverHasNotifications(device.get()), 0);
    EXPECT_EQ(nodeMapNames(device.get()),
              (std::vector<std::string>{"Device", "TLSystem", "TLInterface", "TLDevice"}));
    Handle stream = streamOf(device.get());
    EXPECT_EQ(ZRCDriverHasNotifications(stream.get()), 0);
    EXPECT_EQ(nodeMapNames(stream.get()), (std::vector<std::string>{"TLDatastream"}));

    size_t size = 0;
    // A null buffer only asks for the description size, and more than 2 rules out an empty or
    // trivial description.
    ASSERT_EQ(ZRCDriverNodeMapDescription(device.get(), "Device", nullptr, &size), 0);
    EXPECT_GT(size, 2u);
}

TEST_F(NodeMapTest, EveryNodeKindIsOffered) {
    struct Case {
        const char* name;
        int32_t type;
        bool registerBacked;
    };
    for (const Case c :
         {Case{"ReverseX", ZRGENAPI_NODE_BOOLEAN, false},
          Case{"Root", ZRGENAPI_NODE_CATEGORY, false},
          Case{"AcquisitionStart", ZRGENAPI_NODE_COMMAND, false},
          Case{"PixelFormat", ZRGENAPI_NODE_ENUMERATION, false},
          Case{"EnumEntry_PixelFormat_Mono8", ZRGENAPI_NODE_ENUMENTRY, false},
          Case{"AcquisitionFrameRate", ZRGENAPI_NODE_FLOAT, false},
          Case{"Gain", ZRGENAPI_NODE_FLOAT, true}, Case{"Width", ZRGENAPI_NODE_INTEGER, false},
          Case{"TimestampLatchValue", ZRGENAPI_NODE_INTEGER, true},
          Case{"DeviceModelName", ZRGENAPI_NODE_STRING, false},
          Case{"DeviceUserID", ZRGENAPI_NODE_STRING, true},
          Case{"DevicePort", ZRGENAPI_NODE_PORT, false},
          Case{"LUTValueAll", ZRGENAPI_NODE_REGISTER, true}, Case{"DeviceReserved", 11, false}}) {
        Handle node = nodeOf(device.get(), "Device", c.name);
        int32_t type = 0;
        ASSERT_EQ(ZRGenApiNodeType(node.get(), &type), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        int64_t info = -1;
        // Register length is queried for every kind, and a positive value marks register-backed
        // nodes. So Gain must report one and AcquisitionFrameRate must not.
        ASSERT_EQ(ZRGenApiNodeInfoInteger(node.get(), ZRGENAPI_INFO_REGISTER_LENGTH, &info), 0);
        EXPECT_EQ(info > 0, c.registerBacked) << c.name;
    }
}

TEST_F(NodeMapTest, NodeNamesAreEnumerableAndLookupsFindThem) {
    Handle map;
    ASSERT_EQ(ZRCDriverGetNodeMap(device.get(), "Device", map.out()), 0);
    size_t count = 0;
    ASSERT_EQ(ZRGenApiNodeCount(map.get(), &count), 0);
    ASSERT_GT(count, 10u);
    // Every enumerated name must resolve through a lookup by name.
    for (size_t i = 0; i < count; ++i) {
        const std::string name = twoCallText<char>([&](char* buffer, size_t* size) {
            return ZRGenApiNodeName(map.get(), i, buffer, size);
        });
        Handle node;
        EXPECT_EQ(ZRGenApiGetNode(map.get(), name.c_str(), node.out()), 0) << name;
    }
    // A buffer one character short fails and reports the size needed.
    size_t size = 0;
    ASSERT_EQ(ZRGenApiNodeName(map.get(), 0, nullptr, &size), 0);
    // If the query reports, say, 9, a buffer of 8 is refused and smallSize is set back to 9.
    std::string small(size - 1, '\0');
    size_t smallSize = small.size();
    EXPECT_LT(ZRGenApiNodeName(map.get(), 0, small.data(), &smallSize), 0);
    EXPECT_EQ(smallSize, size);
}

TEST_F(NodeMapTest, ValuesReadAndWriteAsTextAndTyped) {
    Handle width = nodeOf(device.get(), "Device", "Width");
    // 640 and 30 are the default device's values. Text written to a node is parsed to its type, so
    // the integer read then gives 1024.
    EXPECT_EQ(textOf(width.get()), L"640");
    ASSERT_EQ(ZRGenApiFromString(width.get(), L"1024"), 0);
    EXPECT_EQ(integerOf(device.get(), "Device", "Width"), 1024);

    Handle rate = nodeOf(device.get(), "Device", "AcquisitionFrameRate");
    EXPECT_EQ(textOf(rate.get()), L"30");
    ASSERT_EQ(ZRGenApiFromString(rate.get(), L"12.5"), 0);
    double value = 0;
    ASSERT_EQ(ZRGenApiGetFloat(rate.get(), &value), 0);
    // 12.5 is exact in binary, so exact equality holds.
    EXPECT_EQ(value, 12.5);

    Handle format = nodeOf(device.get(), "Device", "PixelFormat");
    // An enumeration is set by entry name and reads back as that name.
    ASSERT_EQ(ZRGenApiFromString(format.get(), L"Mono16"), 0);
    EXPECT_EQ(textOf(format.get()), L"Mono16");
    EXPECT_EQ(textOf(nodeOf(device.get(), "TLDevice", "DeviceSerialNumber").get()), L"00000");
}

TEST_F(NodeMapTest, BadValuesAndNamesFailWithClearTexts) {
    struct Case {
        const char* node;
        const wchar_t* text;
        const char* error;
    };
    // The cases cover parse errors, range limits, unknown entries, read-only nodes and a port,
    // which has no text form. Each must fail and record a text containing the expected phrase.
    for (const Case c : {Case{"Width", L"12x", "is no valid value"},
                         Case{"Width", L"99999999", "value out of range"},
                         Case{"AcquisitionFrameRate", L"-1", "value out of range"},
                         Case{"AcquisitionFrameRate", L"nan", "is no valid value"},
                         Case{"PixelFormat", L"Bayer", "no entry Bayer"},
                         Case{"DeviceModelName", L"x", "not writable"},
                         Case{"EnumEntry_PixelFormat_Mono8", L"x", "not writable"},
                         Case{"DevicePort", L"1", "has no text value"}}) {
        Handle node = nodeOf(device.get(), "Device", c.node);
        EXPECT_LT(ZRGenApiFromString(node.get(), c.text), 0) << c.node;
        EXPECT_NE(readRecordedError().text.find(c.error), std::string::npos)
            << readRecordedError().text;
    }
    Handle map;
    ASSERT_EQ(ZRCDriverGetNodeMap(device.get(), "Device", map.out()), 0);
    Handle node;
    // A failed lookup leaves the out handle null, so node holds nothing to release.
    EXPECT_LT(ZRGenApiGetNode(map.get(), "NoSuchNode", node.out()), 0);
    EXPECT_EQ(readRecordedError().text, "no node for name NoSuchNode");
    EXPECT_EQ(node.get(), nullptr);
    EXPECT_LT(ZRCDriverGetNodeMap(device.get(), "VinBuffer", node.out()), 0);
    EXPECT_EQ(readRecordedError().text, "no node map for name VinBuffer");
    int64_t value = 0;
    // Reading a string node as an integer fails too, but its text is not checked.
    EXPECT_LT(ZRGenApiGetInteger(nodeOf(device.get(), "Device", "DeviceModelName").get(), &value),
              0);
    EXPECT_LT(ZRGenApiGetInteger(map.get(), &value), 0);  // a map is no node
    EXPECT_EQ(readRecordedError().text, "handle is no node");
    EXPECT_LT(ZRGenApiGetInteger(nullptr, &value), 0);
    EXPECT_EQ(readRecordedError().text, "node handle must not be null");
}

TEST_F(NodeMapTest, UpdateHandlersRunOnChangeUntilUnregistered) {
    Handle width = nodeOf(device.get(), "Device", "Width");
    struct Seen {
        std::atomic<int> calls{0};
        std::string name;
    } seen;
    // A captureless lambda converts to the plain function pointer the API takes, and context
    // carries Seen to it.
    const auto callback = [](void* context, const char* name) {
        auto* s = static_cast<Seen*>(context);
        s->name = name;
        ++s->calls;
    };
    uint64_t cookie = 0;
    ASSERT_EQ(ZRGenApiRegisterUpdateHandler(width.get(), callback, &seen, &cookie), 0);
    // A second handle of the same node reaches the same handlers.
    ASSERT_EQ(ZRGenApiSetInteger(nodeOf(device.get(), "Device", "Width").get(), 800), 0);
    // The temporary handle from nodeOf is released at the end of its statement, yet the change has
    // already reached the handler once.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.name, "Width");
    ASSERT_EQ(ZRGenApiUnregisterUpdateHandler(width.get(), cookie), 0);
    ASSERT_EQ(ZRGenApiSetInteger(width.get(), 640), 0);
    // After unregistering, setting 640 calls nothing, and the same cookie can no longer be
    // unregistered.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_LT(ZRGenApiUnregisterUpdateHandler(width.get(), cookie), 0);
}

TEST(BuiltNodeMapTest, HostsCanBuildMapsWithEveryNodeType) {
    Handle map;
    ASSERT_EQ(ZRGenApiCreateNodeMap("VinBuffer", map.out()), 0);
    // The initial value is given as text, which the later integer read returns as 4096.
    ASSERT_EQ(ZRGenApiAddNode(map.get(), "Std::SizeFilled", ZRGENAPI_NODE_INTEGER, 0, L"4096"), 0);
    ASSERT_EQ(ZRGenApiAddNode(map.get(), "Mode", ZRGENAPI_NODE_ENUMERATION, 0, nullptr), 0);
    // Each entry becomes its own node named EnumEntry_Mode_ plus the entry, and the mode later
    // reads Fast, the first entry added.
    ASSERT_EQ(ZRGenApiAddEnumEntry(map.get(), "Mode", L"Fast"), 0);
    ASSERT_EQ(ZRGenApiAddEnumEntry(map.get(), "Mode", L"Slow"), 0);
    // Type 0 is rejected, and so is a second node named Mode, even with another type.
    EXPECT_LT(ZRGenApiAddNode(map.get(), "Bad", 0, 0, nullptr), 0);
    EXPECT_EQ(readRecordedError().text, "invalid node type");
    EXPECT_LT(ZRGenApiAddNode(map.get(), "Mode", ZRGENAPI_NODE_STRING, 0, nullptr), 0);

    Handle size;
    ASSERT_EQ(ZRGenApiGetNode(map.get(), "Std::SizeFilled", size.out()), 0);
    int64_t value = 0;
    ASSERT_EQ(ZRGenApiGetInteger(size.get(), &value), 0);
    EXPECT_EQ(value, 4096);
    Handle mode;
    ASSERT_EQ(ZRGenApiGetNode(map.get(), "Mode", mode.out()), 0);
    EXPECT_EQ(textOf(mode.get()), L"Fast");
    Handle entry;
    EXPECT_EQ(ZRGenApiGetNode(map.get(), "EnumEntry_Mode_Slow", entry.out()), 0);
    size_t count = 0;
    ASSERT_EQ(ZRGenApiNodeCount(map.get(), &count), 0);
    // Four nodes: Std::SizeFilled, Mode and its two entries.
    EXPECT_EQ(count, 4u);
}

}  // namespace
