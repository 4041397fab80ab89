// A fresh temporary folder made the current folder for one test, with
// helpers that write the mock layer's description and image files.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kittest {

// The current folder is process-wide, so while an instance lives, every relative path in the test
// resolves inside its folder, including the mock layer's files.
class MockWorkspace {
public:
    // previous_ is taken in the initialiser, before the switch. mkdtemp replaces the XXXXXX in the
    // buffer with unique characters and creates that folder.
    MockWorkspace() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrkit-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::filesystem::current_path(folder_);
    }
    MockWorkspace(const MockWorkspace&) = delete;
    MockWorkspace& operator=(const MockWorkspace&) = delete;
    // The old folder is restored before removal, so the folder being deleted is not current. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~MockWorkspace() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& folder() const { return folder_; }

    // Missing parent folders are created first, and binary mode writes the bytes unchanged.
    void write(const std::filesystem::path& relative, const std::string& content) const {
        const auto path = folder_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // A binary PGM (one plane, 8 bit) whose sample (x, y) is first + x + y * width.
    void writePgm(const std::filesystem::path& relative, int width, int height, int first) const {
        // The header is P5, the size and a maxval of 255. Samples wrap modulo 256, so with width 4
        // and first 250, sample (2, 1) is 256, stored as 0.
        std::string content =
            "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                content += static_cast<char>((first + x + y * width) & 0xFF);
            }
        }
        write(relative, content);
    }

    // A binary PPM (three planes) whose pixel (x, y) is (r, g, b).
    void writePpm(const std::filesystem::path& relative, int width, int height, uint8_t r,
                  uint8_t g, uint8_t b) const {
        std::string content =
            "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int i = 0; i < width * height; ++i) {
            content += static_cast<char>(r);
            content += static_cast<char>(g);
            content += static_cast<char>(b);
        }
        write(relative, content);
    }

    // A PNG without compression (stored deflate blocks): grey (1 channel) or
    // RGB (3), 8 or 16 bits; samples given row by row, 16-bit ones big-endian
    // as PNG stores them.
    void writePng(const std::filesystem::path& relative, int width, int height, int channels,
                  int bits, const std::vector<uint8_t>& samples) const {
        // Each row gets a leading filter byte of 0, so raw is height * (rowBytes + 1) bytes. For
        // example, an RGB 16-bit row of width 3 is 18 bytes plus one.
        const size_t rowBytes = static_cast<size_t>(width) * channels * (bits / 8);
        std::string raw;
        for (int y = 0; y < height; ++y) {
            raw += '\0';  // filter: none
            raw.append(reinterpret_cast<const char*>(samples.data()) + y * rowBytes, rowBytes);
        }
        std::string zlib = "\x78\x01";
        // Each stored block carries at most 65535 bytes, preceded by a last-block flag byte, the
        // length little-endian and its ones' complement. The at == 0 test forces one block for
        // empty data. For example, 70000 raw bytes make a 65535-byte block followed by a final
        // 4465-byte one.
        for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
            const size_t length = std::min<size_t>(65535, raw.size() - at);
            zlib += static_cast<char>(at + length >= raw.size() ? 1 : 0);
            zlib += static_cast<char>(length & 0xFF);
            zlib += static_cast<char>(length >> 8);
            zlib += static_cast<char>(~length & 0xFF);
            zlib += static_cast<char>((~length >> 8) & 0xFF);
            zlib.append(raw, at, length);
        }
        // Adler-32 of the uncompressed bytes, which closes the zlib stream.
        uint32_t a = 1;
        uint32_t b = 0;
        for (unsigned char c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        appendBigEndian(zlib, (b << 16) | a);
        std::string header;
        appendBigEndian(header, static_cast<uint32_t>(width));
        appendBigEndian(header, static_cast<uint32_t>(height));
        header += static_cast<char>(bits);
        // Colour type 2 is RGB and 0 is greyscale. The compression, filter and interlace fields
        // are all 0.
        header += static_cast<char>(channels == 3 ? 2 : 0);
        header += std::string(3, '\0');
        write(relative, "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", zlib) +
                            chunk("IEND", ""));
    }

    // A 24-bit BMP (stored bottom-up, rows padded to 4 bytes) of one colour.
    void writeBmp(const std::filesystem::path& relative, int width, int height, uint8_t r,
                  uint8_t g, uint8_t b) const {
        // Rows round up to a multiple of 4 bytes: width 5 needs 15 bytes, padded to 16.
        const int rowBytes = (width * 3 + 3) / 4 * 4;
        const auto le = [](std::string& out, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                out += static_cast<char>((value >> (8 * i)) & 0xFF);
            }
        };
        std::string content = "BM";
        // 54 bytes of headers (14 file, 40 info) precede the pixels, so both the file size and the
        // pixel offset start from there.
        le(content, 54 + rowBytes * height, 4);
        le(content, 0, 4);
        le(content, 54, 4);
        le(content, 40, 4);
        le(content, width, 4);
        // A positive height marks bottom-up rows. With a single colour, the row order has no
        // effect.
        le(content, height, 4);
        le(content, 1, 2);
        le(content, 24, 2);
        le(content, 0, 4);
        le(content, rowBytes * height, 4);
        le(content, 2835, 4);
        le(content, 2835, 4);
        le(content, 0, 4);
        le(content, 0, 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Pixels are stored blue, green, red.
                content += static_cast<char>(b);
                content += static_cast<char>(g);
                content += static_cast<char>(r);
            }
            content += std::string(rowBytes - width * 3, '\0');
        }
        write(relative, content);
    }

private:
    static void appendBigEndian(std::string& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    }

    // The length counts only the data, while the CRC-32 (reflected, computed bit by bit) covers
    // type and data. 0u - (crc & 1u) is all ones when the low bit is set, so the polynomial is
    // xored in only then.
    static std::string chunk(const std::string& type, const std::string& data) {
        std::string out;
        appendBigEndian(out, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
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

    std::filesystem::path previous_;
    std::filesystem::path folder_;
};

// The workspace description the script lab writes for new workspaces.
// clang-format off
inline const char* kWorkspaceMockConfig = R"json({
  "ID": "ZRMockTL.cti",
  "Interfaces": [ { "ID": "MyInterface0",
    "Devices": [ { "ID": "MyDevice0", "SerialNumber": "12345", "UserName": "MockDevice",
      "Model": "Mock Camera (Default)", "Version": "1.0",
      "Streams": [ { "ID": "MyStream0", "ImageDirectoryPath": "./images" } ] } ] } ]
})json";
// clang-format on

}  // namespace kittest
