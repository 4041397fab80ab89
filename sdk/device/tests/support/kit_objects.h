// Kit objects made for the device suites, and the check that a test gives
// back every kit handle it caused.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "ZRBase.h"
#include "zrb/kit_handle.h"

namespace Zrb::Test {

struct NodeSpec {
    const char* name;
    int32_t type;
    int64_t info15 = 0;
    const wchar_t* value = nullptr;
};

// A node map made by the parameter library's builders.
KitHandle BuildNodeMap(const std::vector<NodeSpec>& nodes);

// An 8-bit image of one plane whose sample (x, y) is x + y * width.
KitHandle BuildImage(int32_t width, int32_t height);

// The calling thread's last error as the base library holds it.
struct StoredError {
    int32_t code = 0;
    std::string text;
};
StoredError LastStoredError();

// Expects as many live kit handles at the end of the scope as at its start.
class LiveHandleCheck {
public:
    LiveHandleCheck() : before_(ZRBLiveHandleCount()) {}
    ~LiveHandleCheck() { EXPECT_EQ(ZRBLiveHandleCount(), before_) << "kit handles left behind"; }
    LiveHandleCheck(const LiveHandleCheck&) = delete;
    LiveHandleCheck& operator=(const LiveHandleCheck&) = delete;

private:
    std::size_t before_;
};

}  // namespace Zrb::Test
