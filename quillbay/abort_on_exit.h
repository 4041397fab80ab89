// Leaves a stream aborted however the scope that started it ends.
#pragma once

#include "zrb/driver/image_stream.h"

namespace Quillbay {

class AbortOnExit {
public:
    explicit AbortOnExit(Zrb::Driver::ImageStream& stream) noexcept : stream_(stream) {}
    ~AbortOnExit() {
        try {
            stream_.TryAbort();
        } catch (...) {
            // The scope is over either way; nobody is left to tell.
        }
    }
    AbortOnExit(const AbortOnExit&) = delete;
    AbortOnExit& operator=(const AbortOnExit&) = delete;

private:
    Zrb::Driver::ImageStream& stream_;
};

}  // namespace Quillbay
