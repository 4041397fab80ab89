/*
 * Writes small test files into the workspace, mostly images, and building each one fully in memory
 * before handing it to write, which places it below folder(). PGM and PPM are a text header
 * followed by raw 8-bit samples. PNG is put together from CRC-checked chunks around a zlib stream
 * of stored deflate blocks. BMP is a 54-byte little-endian header followed by padded 24-bit rows.
 * kWorkspaceMockConfig is a JSON description of one mock device whose stream reads its images from
 * ./images.
 */
#include "kit_test/mock_workspace.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "test_support/files.h"

namespace Contracts::Kit::Test {
namespace {

// Most significant byte first, as PNG lengths, sizes and CRCs require; e.g. 13 gives 00 00 00 0D.
void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// Least significant byte first, keeping only the low `bytes` bytes; e.g. 54 with 4 bytes gives 36
// 00 00 00, and 1 with 2 bytes gives 01 00.
void appendLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A PNG chunk: length, type, data and the CRC of type and data.
std::string pngChunk(const std::string& type, const std::string& data) {
    std::string out;
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    // Reflected CRC-32, computed bit by bit over type and data but not the length, starting from
    // all ones and inverted at the end. 0u - (crc & 1u) is all ones only when the low bit is set,
    // so the polynomial is XORed in only then.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    out += body;
    appendBigEndian(out, crc ^ 0xFFFFFFFFu);
    return out;
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string storedZlib(const std::string& raw) {
    // 0x78 0x01 is a zlib header for deflate with a 32K window, and its check bits make 0x7801 a
    // multiple of 31.
    std::string zlib = "\x78\x01";
    // `at == 0` forces one block even for empty input, so an empty image still gives one final
    // block of length 0. A stored block holds at most 65535 bytes; e.g. 70000 bytes give a
    // 65535-byte block followed by a final 4465-byte block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        // The block header byte is 1 for the final block and 0 for any other, with the type bits
        // 00 (stored) in both cases.
        zlib += static_cast<char>(at + length >= raw.size() ? 1 : 0);
        zlib += static_cast<char>(length & 0xFF);
        // LEN is written little-endian, and NLEN (its ones' complement) follows it.
        zlib += static_cast<char>(length >> 8);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>((~length >> 8) & 0xFF);
        zlib.append(raw, at, length);
    }
    // Adler-32 of the uncompressed bytes, stored big-endian after the last block.
    uint32_t a = 1;
    uint32_t b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(zlib, (b << 16) | a);
    return zlib;
}

// Maxval 255 means every sample after this header is a single byte.
std::string pnmHeader(const char* magic, int width, int height) {
    return std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) +
           "\n255\n";
}

}  // namespace

// clang-format off
const std::string_view kWorkspaceMockConfig = R"json({
  "ID": "ZRMockTL.cti",
  "Interfaces": [ { "ID": "MyInterface0",
    "Devices": [ { "ID": "MyDevice0", "SerialNumber": "12345", "UserName": "MockDevice",
      "Model": "Mock Camera (Default)", "Version": "1.0",
      "Streams": [ { "ID": "MyStream0", "ImageDirectoryPath": "./images" } ] } ] } ]
})json";
// clang-format on

MockWorkspace::MockWorkspace() : scratch_("zrkit"), current_(scratch_.path()) {}

// relative is resolved against folder(), so every writer below lands in the workspace's current
// folder.
void MockWorkspace::write(const std::filesystem::path& relative, std::string_view content) const {
    TestSupport::writeFile(folder() / relative, content);
}

void MockWorkspace::writePgm(const std::filesystem::path& relative, int width, int height,
                             int first) const {
    // The sample at (x, y) is first + x + y*width modulo 256; e.g. a 4x2 image with first 250
    // reads 250..255, 0, 1.
    std::string content = pnmHeader("P5", width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            content += static_cast<char>((first + x + y * width) & 0xFF);
        }
    }
    write(relative, content);
}

void MockWorkspace::writePpm(const std::filesystem::path& relative, int width, int height,
                             uint8_t r, uint8_t g, uint8_t b) const {
    std::string content = pnmHeader("P6", width, height);
    // Every pixel gets the same colour, written in R, G, B order.
    for (int i = 0; i < width * height; ++i) {
        content += static_cast<char>(r);
        content += static_cast<char>(g);
        content += static_cast<char>(b);
    }
    write(relative, content);
}

void MockWorkspace::writePng(const std::filesystem::path& relative, int width, int height,
                             int channels, int bits, const std::vector<uint8_t>& samples) const {
    // bits/8 counts only whole bytes, so only 8- or 16-bit samples make sense; e.g. width 3, 3
    // channels, 16 bits gives 18. samples must hold height*rowBytes bytes, row after row with no
    // padding.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * (bits / 8);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(samples.data()) + y * rowBytes, rowBytes);
    }
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    header += static_cast<char>(bits);
    // Colour type 2 (truecolour) is used for three channels and 0 (grayscale) for any other count,
    // so only 1 or 3 channels get a matching type.
    header += static_cast<char>(channels == 3 ? 2 : 0);
    // Compression method, filter method and interlace method, all 0.
    header += std::string(3, '\0');
    // The signature comes first, then IHDR, a single IDAT holding the whole zlib stream, and an
    // empty IEND.
    write(relative, "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) +
                        pngChunk("IDAT", storedZlib(raw)) + pngChunk("IEND", ""));
}

void MockWorkspace::writeBmp(const std::filesystem::path& relative, int width, int height,
                             uint8_t r, uint8_t g, uint8_t b) const {
    // Rows are padded up to a multiple of 4 bytes; e.g. width 5 gives 15 bytes, rounded up to 16.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string content = "BM";
    // File size: the 14-byte file header plus the 40-byte info header make 54 bytes before the
    // pixel data, which is also the offset written below.
    appendLittleEndian(content, 54 + rowBytes * height, 4);
    appendLittleEndian(content, 0, 4);
    appendLittleEndian(content, 54, 4);
    // Info header size 40, then width, and then a positive height, which stores rows bottom-up;
    // that order does not matter here because every row is the same.
    appendLittleEndian(content, 40, 4);
    appendLittleEndian(content, width, 4);
    appendLittleEndian(content, height, 4);
    // One plane, 24 bits per pixel, compression 0, then the size of the pixel data including
    // padding.
    appendLittleEndian(content, 1, 2);
    appendLittleEndian(content, 24, 2);
    appendLittleEndian(content, 0, 4);
    appendLittleEndian(content, rowBytes * height, 4);
    // Horizontal and vertical resolution in pixels per metre.
    appendLittleEndian(content, 2835, 4);
    appendLittleEndian(content, 2835, 4);
    // No palette colours, and the important-colour count is 0.
    appendLittleEndian(content, 0, 4);
    appendLittleEndian(content, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores each pixel as blue, green, red.
            content += static_cast<char>(b);
            content += static_cast<char>(g);
            content += static_cast<char>(r);
        }
        // Pads each row to rowBytes; e.g. width 5 adds one zero byte.
        content += std::string(rowBytes - width * 3, '\0');
    }
    write(relative, content);
}

}  // namespace Contracts::Kit::Test
