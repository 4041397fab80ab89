#include "jpeg_file.h"

#include <turbojpeg.h>

#include <memory>

#include "mock_config.h"

namespace Contracts::Kit {
namespace {

struct DecoderDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

Decoder newDecoder() {
    Decoder decoder(tjInitDecompress());
    if (!decoder) {
        throw JpegError("cannot start the JPEG decoder");
    }
    return decoder;
}

const unsigned char* dataOf(std::span<const std::byte> bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

struct RawHeader {
    JpegHeader header;
    int colorspace = -1;
};

std::optional<RawHeader> readHeader(void* decoder, std::span<const std::byte> bytes) {
    RawHeader raw;
    int subsampling = -1;
    // A warning (junk before a marker, common in the wild) still leaves the
    // header read.
    if (tjDecompressHeader3(decoder, dataOf(bytes), bytes.size(), &raw.header.width,
                            &raw.header.height, &subsampling, &raw.colorspace) != 0 &&
        tjGetErrorCode(decoder) == TJERR_FATAL) {
        return std::nullopt;
    }
    // After a warning the library reports a later fatal error as a warning
    // too; a header it could not finish lacks these.
    if (raw.header.width < 1 || raw.header.height < 1 || subsampling < 0 || raw.colorspace < 0) {
        return std::nullopt;
    }
    raw.header.channels = raw.colorspace == TJCS_GRAY ? 1 : 3;
    return raw;
}

// CMYK as decoded (Adobe's inverted ink values) to RGB: each colour times
// black, divided by 255 and rounded.
uint8_t inkTimesBlack(uint8_t ink, uint8_t black) {
    const unsigned product = unsigned{ink} * black + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

std::vector<uint8_t> cmykToRgb(const std::vector<uint8_t>& cmyk, std::size_t pixels) {
    std::vector<uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const uint8_t black = cmyk[4 * i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            rgb[3 * i + c] = inkTimesBlack(cmyk[4 * i + c], black);
        }
    }
    return rgb;
}

}  // namespace

bool looksLikeJpeg(std::span<const std::byte> bytes) {
    return bytes.size() >= 2 && bytes[0] == std::byte{0xFF} && bytes[1] == std::byte{0xD8};
}

std::optional<JpegHeader> jpegHeader(std::span<const std::byte> bytes) {
    if (!looksLikeJpeg(bytes)) {
        return std::nullopt;
    }
    const Decoder decoder = newDecoder();
    const auto raw = readHeader(decoder.get(), bytes);
    if (!raw) {
        return std::nullopt;
    }
    return raw->header;
}

JpegPixels decodeJpeg(std::span<const std::byte> bytes) {
    const Decoder decoder = newDecoder();
    const auto raw = readHeader(decoder.get(), bytes);
    if (!raw) {
        throw JpegError(tjGetErrorStr2(decoder.get()));
    }
    const JpegHeader header = raw->header;
    // Refused before anything is allocated, as for the other formats.
    if (header.width > kMaxImageSide || header.height > kMaxImageSide) {
        throw JpegError("too large");
    }
    const bool cmyk = raw->colorspace == TJCS_CMYK || raw->colorspace == TJCS_YCCK;
    const int format = header.channels == 1 ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
    const std::size_t pixels =
        static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
    std::vector<uint8_t> samples(pixels * static_cast<std::size_t>(tjPixelSize[format]));
    // Warnings (a truncated scan, junk between segments) leave a usable
    // picture; only fatal errors refuse the file.
    if (tjDecompress2(decoder.get(), dataOf(bytes), bytes.size(), samples.data(), header.width, 0,
                      header.height, format, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(decoder.get()) == TJERR_FATAL) {
        throw JpegError(tjGetErrorStr2(decoder.get()));
    }
    if (cmyk) {
        samples = cmykToRgb(samples, pixels);
    }
    return {header, std::move(samples)};
}

}  // namespace Contracts::Kit
