// How camera payloads become images, the packed formats unpacked, from
// payloads built here sample by sample.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixels.h"
#include "zrbBase/exception.h"

using namespace Contracts::Kit;
using namespace Contracts::Kit::Aravis;

namespace {

// LSB-first packing of the pixel format naming convention (Mono10p, Mono12p).
std::vector<std::byte> packLsbFirst(const std::vector<uint16_t>& samples, int bits) {
    // The byte count is rounded up to whole bytes: 8 samples of 12 bits are 96 bits, or 12 bytes,
    // and 8 samples of 10 bits are 80 bits, or 10 bytes.
    std::vector<std::byte> bytes((samples.size() * static_cast<size_t>(bits) + 7) / 8);
    for (size_t i = 0; i < samples.size(); ++i) {
        for (int b = 0; b < bits; ++b) {
            if ((samples[i] >> b) & 1) {
                // Bit b of sample i is global bit i * bits + b, set in byte bit / 8 at position
                // bit % 8. Sample 1 at 12 bits fills bits 12 to 23, which are the high half of
                // byte 1 and all of byte 2.
                const size_t bit = i * static_cast<size_t>(bits) + static_cast<size_t>(b);
                bytes[bit / 8] |= static_cast<std::byte>(1 << (bit % 8));
            }
        }
    }
    return bytes;
}

// GigE Vision's Mono10Packed and Mono12Packed: the high bits of two samples
// in the outer bytes, their low bits in the middle one.
std::vector<std::byte> packGigE(const std::vector<uint16_t>& samples, int bits) {
    // low is the number of low bits of each sample: 4 for 12 bits and 2 for 10. Samples are read
    // in pairs, so their count must be even.
    const int low = bits - 8;
    std::vector<std::byte> bytes;
    for (size_t i = 0; i < samples.size(); i += 2) {
        const uint16_t a = samples[i];
        const uint16_t b = samples[i + 1];
        bytes.push_back(static_cast<std::byte>(a >> low));
        // For a = 0x123 and b = 0xABC at 12 bits, the three bytes are 0x12, 0xC3 and 0xAB.
        bytes.push_back(
            static_cast<std::byte>((a & ((1 << low) - 1)) | (b & ((1 << low) - 1)) << 4));
        bytes.push_back(static_cast<std::byte>(b >> low));
    }
    return bytes;
}

std::vector<uint16_t> wideSamples(const Image& image) {
    std::vector<uint16_t> samples(static_cast<size_t>(image.width() * image.height()));
    // Plane 0 is read as 2-byte samples with rows 2 * width bytes apart, so the vector holds width
    // * height samples with no gaps.
    image.readPlane(0, samples.data(), 2, 2 * image.width());
    return samples;
}

// Each packing of the same eight samples (4 x 2, no row padding) must unpack to exactly those
// 16-bit values, and a payload one byte short must be refused.
TEST(PixelsTest, PackedFormatsAreUnpackedToSixteenBitSamples) {
    const int width = 4;
    const int height = 2;
    std::vector<uint16_t> samples12{0x000, 0xFFF, 0x123, 0xABC, 0x800, 0x001, 0x7FE, 0x456};
    std::vector<uint16_t> samples10{0x000, 0x3FF, 0x123, 0x2BC, 0x200, 0x001, 0x1FE, 0x156};
    struct Case {
        const char* name;
        ArvPixelFormat format;
        std::vector<std::byte> payload;
        const std::vector<uint16_t>& samples;
    };
    for (const Case& c :
         {Case{"Mono12p", static_cast<ArvPixelFormat>(0x010C0047u), packLsbFirst(samples12, 12),
               samples12},
          Case{"Mono10p", static_cast<ArvPixelFormat>(0x010A0046u), packLsbFirst(samples10, 10),
               samples10},
          Case{"Mono12Packed", ARV_PIXEL_FORMAT_MONO_12_PACKED, packGigE(samples12, 12), samples12},
          Case{"Mono10Packed", ARV_PIXEL_FORMAT_MONO_10_PACKED, packGigE(samples10, 10),
               samples10}}) {
        // The last argument is the padding after each row, which is 0 for these tightly packed
        // payloads.
        auto image = imageOfPayload(c.payload.data(), c.payload.size(), c.format, width, height, 0);
        EXPECT_EQ(image->dataType(), ZRCIMG_DT_UINT16) << c.name;
        EXPECT_EQ(wideSamples(*image), c.samples) << c.name;
        // One byte short of the last row.
        EXPECT_THROW(
            imageOfPayload(c.payload.data(), c.payload.size() - 1, c.format, width, height, 0),
            zrbBase::runtime_error)
            << c.name;
    }
}

TEST(PixelsTest, ColourComesAsPlanesRedGreenBlueAndRowsSkipTheirPadding) {
    // Two pixels a row and two bytes of padding after each row.
    const std::vector<uint8_t> bgr{1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const auto* data = reinterpret_cast<const std::byte*>(bgr.data());
    // BGR stores blue first, so the first pixel's bytes 1, 2, 3 give blue 1 and red 3. The two
    // zero bytes after each row are skipped, leaving four samples in each plane.
    auto image = imageOfPayload(data, bgr.size(), ARV_PIXEL_FORMAT_BGR_8_PACKED, 2, 2, 2);
    ASSERT_EQ(image->planes(), 3);
    std::vector<uint8_t> red(4);
    image->readPlane(0, red.data(), 1, 2);
    EXPECT_EQ(red, (std::vector<uint8_t>{3, 6, 9, 12}));
    std::vector<uint8_t> blue(4);
    image->readPlane(2, blue.data(), 1, 2);
    EXPECT_EQ(blue, (std::vector<uint8_t>{1, 4, 7, 10}));
}

// An unsupported format must be refused both by isSupportedPixelFormat and by imageOfPayload,
// whose message must carry the format's code in hex.
TEST(PixelsTest, OtherFormatsAreRefusedNamingTheirCode) {
    const std::vector<std::byte> payload(64);
    EXPECT_FALSE(isSupportedPixelFormat(ARV_PIXEL_FORMAT_YUV_422_PACKED));
    try {
        imageOfPayload(payload.data(), payload.size(), ARV_PIXEL_FORMAT_YUV_422_PACKED, 4, 4, 0);
        FAIL() << "no error";
    } catch (const zrbBase::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("0x0210001f"), std::string::npos) << e.what();
    }
}

}  // namespace
