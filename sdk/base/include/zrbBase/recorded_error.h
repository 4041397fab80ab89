// Reading back what an export recorded in the calling thread's error store.
#pragma once

#include <cstdint>
#include <string>

namespace zrbBase {

struct RecordedError {
    int32_t code = 0;  // 0: nothing recorded
    std::string text;  // empty when none was recorded or the store could not be read
};

RecordedError readRecordedError();

}  // namespace zrbBase
