// What a wait on a stream gives: the driver's status and, for Ok, the image.
#pragma once

#include <cstdint>
#include <memory>

namespace Zrb {

class Image;

// As the driver reports it; another value the driver may add passes through.
enum class WaitStatus : int32_t { Ok = 0, Abort = 1, Timeout = 2 };

struct WaitResult {
    WaitStatus status = WaitStatus::Timeout;
    std::shared_ptr<Image> image;  // a Driver::MultiPartImage for Ok, else empty
};

}  // namespace Zrb
