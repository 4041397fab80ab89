// Image files through stb_image (Debian's libstb), JPEG files through
// libjpeg-turbo.
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "frame_source.h"
#include "jpeg_file.h"
#include "png_chunks.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

// Frees the pixel buffers that stb_image allocates.
struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

// The extension is lowercased before the comparison, so "Photo.JPG" matches ".jpg". A name without
// an extension yields an empty string and returns false.
bool isImageFileName(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known :
         {".png", ".bmp", ".pgm", ".ppm", ".pnm", ".jpg", ".jpeg", ".tga", ".gif"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

namespace {

// 2^26 = 67,108,864 pixels, which is the "64 megapixels" in the error message.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

[[noreturn]] void failToRead(const std::string& path, const std::string& reason) {
    throw zrbBase::runtime_error("cannot read image file " + path + ": " + reason);
}

// The whole file: the decoder then works on one snapshot of it.
std::vector<std::byte> fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    // A path that opens but is no regular file, such as a directory, is refused with the same
    // message as a missing file.
    if (!in.is_open() || !std::filesystem::is_regular_file(file, error)) {
        failToRead(file.string(), "can't fopen");
    }
    std::vector<std::byte> bytes;
    char chunk[65536];
    // The last short read sets the stream's fail state while gcount() is still above zero, so the
    // tail of the file is kept.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto* begin = reinterpret_cast<const std::byte*>(chunk);
        bytes.insert(bytes.end(), begin, begin + in.gcount());
        // The size is capped at INT_MAX because the stb calls take the length as an int, which is
        // the cast in loadImageFile.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            failToRead(file.string(), "file too large");
        }
    }
    if (in.bad()) {
        failToRead(file.string(), "read error");
    }
    return bytes;
}

std::unique_ptr<Image> interleavedImage(const std::byte* samples, int32_t width, int32_t height,
                                        int32_t channels, bool wide) {
    // Grey plus alpha (2 channels) keeps only the grey plane; otherwise there is one plane per
    // channel. Each plane gets its first sample, the bytes per pixel and the bytes per row. For
    // 8-bit RGB 100 pixels wide, plane 1 starts at byte 1, with a step of 3 and rows of 300 bytes.
    const int32_t planes = channels == 2 ? 1 : channels;
    const uint32_t type = wide ? ZRCIMG_DT_UINT16 : ZRCIMG_DT_UINT8;
    auto image = Image::create(width, height, planes, type, ZRCIMG_LAYOUT_INTERLEAVED, false);
    const std::ptrdiff_t sample = wide ? 2 : 1;
    for (int32_t p = 0; p < planes; ++p) {
        image->writePlane(p, samples + p * sample, sample * channels, sample * channels * width);
    }
    return image;
}

std::unique_ptr<Image> loadJpeg(const std::string& path, std::span<const std::byte> bytes) {
    try {
        const JpegPixels jpeg = decodeJpeg(bytes);
        return interleavedImage(reinterpret_cast<const std::byte*>(jpeg.samples.data()),
                                jpeg.header.width, jpeg.header.height, jpeg.header.channels, false);
    } catch (const JpegError& error) {
        // A JPEG error becomes the same "cannot read image file" error as the other formats.
        failToRead(path, error.what());
    }
}

}  // namespace

// Returns 0 when the header cannot be read. Such a file passes the size check, and the decoder
// then reports why it fails.
int64_t claimedPixels(const unsigned char* data, int length) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data),
                                           static_cast<std::size_t>(std::max(length, 0)));
    if (looksLikeJpeg(bytes)) {
        const auto header = jpegHeader(bytes);
        return header ? int64_t{header->width} * header->height : 0;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        return 0;
    }
    // The decoder reports a top-down bitmap's height as stored, negative.
    return std::abs(int64_t{width}) * std::abs(int64_t{height});
}

std::unique_ptr<Image> loadImageFile(const std::filesystem::path& file) {
    const std::string path = file.string();
    const std::vector<std::byte> bytes = fileBytes(file);
    // PNG chunks are checked before any decoder sees the bytes.
    if (!pngChunksFit(bytes)) {
        failToRead(path, "truncated PNG chunk");
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    // A few bytes may claim a huge picture; refuse it before the decoder
    // allocates for it.
    if (claimedPixels(data, length) > kMaxPixels) {
        failToRead(path, "image too large (more than 64 megapixels)");
    }
    // JPEG files go to libjpeg-turbo even though stb_image could read them.
    if (looksLikeJpeg(bytes)) {
        return loadJpeg(path, bytes);
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // A 16-bit file is decoded into 16-bit samples and any other file into 8-bit samples.
    // Requesting 0 channels keeps the file's own channel count.
    const bool wide = stbi_is_16_bit_from_memory(data, length) != 0;
    std::unique_ptr<void, StbFree> pixels(wide ? static_cast<void*>(stbi_load_16_from_memory(
                                                     data, length, &width, &height, &channels, 0))
                                               : static_cast<void*>(stbi_load_from_memory(
                                                     data, length, &width, &height, &channels, 0)));
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        failToRead(path, reason != nullptr ? reason : "unknown reason");
    }
    // interleavedImage supports only 1 to 4 channels.
    if (channels < 1 || channels > 4) {
        failToRead(path, "unsupported channel count");
    }
    return interleavedImage(static_cast<const std::byte*>(pixels.get()), width, height, channels,
                            wide);
}

}  // namespace Contracts::Kit
