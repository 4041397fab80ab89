// Opening mock devices and reading node values in the driver suites.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "ZRGenApi.h"
#include "kit_test_support.h"

namespace kittest {

inline std::string discoveryInfo(void* discovery, size_t index, int32_t item) {
    size_t size = 0;
    if (ZRCDriverDiscoveryInfo(discovery, index, item, nullptr, &size) != 0) {
        return "<failed>";
    }
    std::string text(size, '\0');
    ZRCDriverDiscoveryInfo(discovery, index, item, text.data(), &size);
    text.resize(size - 1);
    return text;
}

// Opens the first device that discovery with the mock layer offers.
inline Handle openFirstMockDevice() {
    Handle discovery;
    EXPECT_EQ(ZRCDriverDiscover(ZRCDRIVER_DISCOVER_INCLUDE_MOCK, discovery.out()), 0)
        << lastErrorText();
    const std::string token = discoveryInfo(discovery.get(), 0, ZRCDRIVER_INFO_ACCESS_TOKEN);
    Handle device;
    EXPECT_EQ(ZRCDriverOpenDevice(token.c_str(), device.out()), 0) << lastErrorText();
    return Handle(std::exchange(*device.out(), nullptr));
}

inline Handle nodeOf(void* owner, const char* map, const char* node) {
    Handle mapHandle;
    EXPECT_EQ(ZRCDriverGetNodeMap(owner, map, mapHandle.out()), 0) << lastErrorText();
    Handle nodeHandle;
    EXPECT_EQ(ZRGenApiGetNode(mapHandle.get(), node, nodeHandle.out()), 0) << lastErrorText();
    return Handle(std::exchange(*nodeHandle.out(), nullptr));
}

inline int64_t integerOf(void* owner, const char* map, const char* node) {
    Handle handle = nodeOf(owner, map, node);
    int64_t value = -1;
    EXPECT_EQ(ZRGenApiGetInteger(handle.get(), &value), 0) << lastErrorText();
    return value;
}

inline void setText(void* owner, const char* map, const char* node, const wchar_t* text) {
    Handle handle = nodeOf(owner, map, node);
    ASSERT_EQ(ZRGenApiFromString(handle.get(), text), 0) << lastErrorText();
}

inline std::wstring textOf(void* node) {
    size_t length = 0;
    if (ZRGenApiToString(node, nullptr, &length) != 0) {
        return L"<failed>";
    }
    std::wstring text(length, L'\0');
    ZRGenApiToString(node, text.data(), &length);
    text.resize(length - 1);
    return text;
}

inline Handle streamOf(void* device, int32_t index = 0) {
    Handle stream;
    EXPECT_EQ(ZRCDriverGetStream(device, index, stream.out()), 0) << lastErrorText();
    return Handle(std::exchange(*stream.out(), nullptr));
}

}  // namespace kittest
