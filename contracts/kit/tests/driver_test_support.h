// Opening mock devices and reading node values in the driver suites.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "ZRGenApi.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"
#include "zrbBase/two_call.h"

namespace Contracts::Kit::Test {

using zrbBase::Handle;
using zrbBase::readRecordedError;

// A text an entry hands out by the two-call pattern; "<failed>" when either
// call fails.
template <class Char, class Entry>
std::basic_string<Char> twoCallText(Entry&& entry) {
    // Turns the entry's status into the success flag readTwoCall expects: only status 0 counts as
    // success.
    const auto text = zrbBase::readTwoCall<Char>(
        [&](Char* buffer, size_t* size) { return entry(buffer, size) == 0; });
    if (text) {
        return *text;
    }
    // Chooses a narrow or a wide literal by the character size, so one template serves both char
    // and wchar_t.
    if constexpr (sizeof(Char) == 1) {
        return "<failed>";
    } else {
        return L"<failed>";
    }
}

inline std::string discoveryInfo(void* discovery, size_t index, int32_t item) {
    return twoCallText<char>([&](char* buffer, size_t* size) {
        return ZRCDriverDiscoveryInfo(discovery, index, item, buffer, size);
    });
}

inline std::wstring textOf(void* node) {
    return twoCallText<wchar_t>(
        [&](wchar_t* buffer, size_t* length) { return ZRGenApiToString(node, buffer, length); });
}

// Opens the first device that discovery with the mock layer offers.
inline Handle openFirstMockDevice() {
    // If discovery fails, the token becomes "<failed>", the open fails too and the returned handle
    // is empty.
    Handle discovery;
    EXPECT_EQ(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, discovery.out()), 0)
        << readRecordedError().text;
    const std::string token = discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_ACCESS_TOKEN);
    Handle device;
    EXPECT_EQ(ZRCDriverOpenDevice(token.c_str(), device.out()), 0) << readRecordedError().text;
    return device;
}

// Resolves a node through its owner's named map; the map handle is released on return while the
// node handle goes to the caller.
inline Handle nodeOf(void* owner, const char* map, const char* node) {
    Handle mapHandle;
    EXPECT_EQ(ZRCDriverGetNodeMap(owner, map, mapHandle.out()), 0) << readRecordedError().text;
    Handle nodeHandle;
    EXPECT_EQ(ZRGenApiGetNode(mapHandle.get(), node, nodeHandle.out()), 0)
        << readRecordedError().text;
    return nodeHandle;
}

inline int64_t integerOf(void* owner, const char* map, const char* node) {
    Handle handle = nodeOf(owner, map, node);
    // Starts at -1, so a failed read returns -1 along with the recorded failure.
    int64_t value = -1;
    EXPECT_EQ(ZRGenApiGetInteger(handle.get(), &value), 0) << readRecordedError().text;
    return value;
}

inline void setText(void* owner, const char* map, const char* node, const wchar_t* text) {
    Handle handle = nodeOf(owner, map, node);
    // ASSERT here returns only from setText; the caller goes on after a refused write, with the
    // failure recorded.
    ASSERT_EQ(ZRGenApiFromString(handle.get(), text), 0) << readRecordedError().text;
}

// Each failure is recorded, and the returned handle then stays empty.
inline Handle streamOf(void* device, int32_t index = 0) {
    Handle stream;
    EXPECT_EQ(ZRCDriverGetStream(device, index, stream.out()), 0) << readRecordedError().text;
    return stream;
}

}  // namespace Contracts::Kit::Test
