// JPEG files through libjpeg-turbo (Debian's libturbojpeg). The general
// image decoder's JPEG reader trusted the entropy-coded data to hold every
// bit it asked for; this one is hardened against damaged files and bounds
// the scans of a progressive file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace Contracts::Kit {

struct JpegHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;  // 1 for grey, else 3: colour and CMYK give RGB
};

struct JpegPixels {
    JpegHeader header;
    std::vector<uint8_t> samples;  // interleaved, rows top-down, no padding
};

// The decoder's reason, as libjpeg-turbo words it.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the bytes start like a JPEG file.
bool looksLikeJpeg(std::span<const std::byte> bytes);

// Size and channels from the header alone; nullopt when it cannot be read.
std::optional<JpegHeader> jpegHeader(std::span<const std::byte> bytes);

// Decodes the whole picture; throws JpegError. A truncated or slightly
// damaged file still decodes, with what could not be read left grey, as
// image viewers show it.
JpegPixels decodeJpeg(std::span<const std::byte> bytes);

}  // namespace Contracts::Kit
