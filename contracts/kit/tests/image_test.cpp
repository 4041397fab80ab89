/*
 * Tests the image library: creating images in each layout and data type, writing and reading
 * planes with any strides, reaching samples through linear access and through the pixel-access
 * table, filling with rounding and clamping, nearest-pixel image maps, argument and handle errors,
 * shared ownership and the installation folder lookup. The parameterised layout cases write one
 * value per (x, y, plane) and read it back both ways. The map tests work out the expected source
 * pixel from the centre of each map pixel, using the same integer formula the checks apply
 * everywhere.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZRCImg.h"
#include "ZRCUtilities.h"
#include "test_support/scoped_env.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"

using zrbBase::Handle;
using zrbBase::readRecordedError;

namespace {

// One storage layout to test: its layout flags, plane count and sample type.
struct LayoutCase {
    uint32_t layout;
    int32_t planes;
    uint32_t dataType;
};

// A value per sample that differs for every (x, y, plane) of a small image.
uint32_t sampleValue(int32_t x, int32_t y, int32_t plane) {
    // For example, x = 2, y = 1, plane 1 gives 97 + 13 + 6 + 1 = 117; values can pass 255, which
    // is why 8-bit checks mask them.
    return static_cast<uint32_t>(plane * 97 + y * 13 + x * 3 + 1);
}

// Handles only the two sample types the layout cases use; memcpy reads a 16-bit sample at any
// alignment.
uint32_t readSample(const unsigned char* address, uint32_t dataType) {
    if (dataType == ZRCIMG_DT_UINT8) {
        return *address;
    }
    uint16_t value = 0;
    std::memcpy(&value, address, sizeof value);
    return value;
}

class ImageLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Samples written from a dense buffer come back unchanged through linear
// access and through the pixel-access table, whatever the storage layout.
TEST_P(ImageLayoutTest, WrittenSamplesReadBackThroughBothAccessPaths) {
    const auto [layout, planes, dataType] = GetParam();
    const int32_t width = 7;
    const int32_t height = 5;
    // Bytes per sample, 1 or 2 here, derived from the type's bit count.
    const int32_t bytes = ZRCImgBitsPerPixel(dataType) / 8;
    Handle image;
    ASSERT_EQ(ZRCImgCreate(width, height, planes, dataType, layout, image.out()), 0);
    EXPECT_EQ(ZRCImgWidth(image.get()), width);
    EXPECT_EQ(ZRCImgHeight(image.get()), height);
    EXPECT_EQ(ZRCImgPlaneCount(image.get()), planes);

    for (int32_t p = 0; p < planes; ++p) {
        EXPECT_EQ(ZRCImgPlaneDataType(image.get(), p), dataType);
        // Both buffers are filled, and only the one matching the sample width is written.
        std::vector<uint16_t> dense(width * height);
        std::vector<uint8_t> dense8(width * height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                dense[y * width + x] = static_cast<uint16_t>(sampleValue(x, y, p));
                dense8[y * width + x] = static_cast<uint8_t>(sampleValue(x, y, p));
            }
        }
        const void* source = bytes == 1 ? static_cast<const void*>(dense8.data()) : dense.data();
        // An x step of one sample and a y step of one row make the source dense and row-major.
        ASSERT_EQ(ZRCImgWritePlane(image.get(), p, source, bytes, bytes * width), 0);
    }

    for (int32_t p = 0; p < planes; ++p) {
        void* base = nullptr;
        ptrdiff_t xinc = 0;
        ptrdiff_t yinc = 0;
        // Linear access answers nonzero on success, unlike the status-returning entries.
        ASSERT_NE(ZRCUtilitiesLinearAccess(image.get(), p, &base, &xinc, &yinc), 0);
        const bool interleaved = (layout & ZRCIMG_LAYOUT_INTERLEAVED) != 0;
        // Interleaved samples of all planes sit side by side, so x steps over every plane; with 4
        // planes of 16 bits it is 8 bytes.
        EXPECT_EQ(xinc, interleaved ? bytes * planes : bytes);
        // A bottom-up image is stored last row first, so the row step is negative.
        EXPECT_EQ(yinc < 0, (layout & ZRCIMG_LAYOUT_BOTTOM_UP) != 0);

        void* vpaBase = nullptr;
        const ZRCImgVPAEntry* table = nullptr;
        int32_t entries = 0;
        ASSERT_NE(ZRCImgGetImageVPA(image.get(), p, &vpaBase, &table, &entries), 0);
        // The loops below also index this table by row, so height (5) must stay no larger than the
        // entry count (7).
        EXPECT_EQ(entries, width);

        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Masks the value to the sample width, matching what the narrowing casts stored.
                const uint32_t expected = sampleValue(x, y, p) & (bytes == 1 ? 0xFFu : 0xFFFFu);
                const auto* linear = static_cast<const unsigned char*>(base) + x * xinc + y * yinc;
                const auto* viaTable =
                    static_cast<const unsigned char*>(vpaBase) + table[x].x + table[y].y;
                ASSERT_EQ(readSample(linear, dataType), expected) << x << "," << y << "," << p;
                ASSERT_EQ(viaTable, linear);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ImageLayoutTest,
    ::testing::Values(LayoutCase{ZRCIMG_LAYOUT_PLANAR, 1, ZRCIMG_DT_UINT8},
                      LayoutCase{ZRCIMG_LAYOUT_PLANAR, 3, ZRCIMG_DT_UINT16},
                      LayoutCase{ZRCIMG_LAYOUT_INTERLEAVED, 3, ZRCIMG_DT_UINT8},
                      LayoutCase{ZRCIMG_LAYOUT_INTERLEAVED, 4, ZRCIMG_DT_UINT16},
                      LayoutCase{ZRCIMG_LAYOUT_BOTTOM_UP, 2, ZRCIMG_DT_UINT8},
                      LayoutCase{ZRCIMG_LAYOUT_BOTTOM_UP | ZRCIMG_LAYOUT_INTERLEAVED, 3,
                                 ZRCIMG_DT_UINT16}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // Builds test names from digits only, giving each case a distinct name that gtest accepts.
        return "layout" + std::to_string(info.param.layout) + "_planes" +
               std::to_string(info.param.planes) + "_bits" + std::to_string(info.param.dataType);
    });

TEST(ImageTest, ReadPlaneUndoesWritePlaneWithForeignStrides) {
    Handle image;
    ASSERT_EQ(ZRCImgCreate(3, 2, 2, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_BOTTOM_UP, image.out()), 0);
    // Source stored column-major: x steps by 2 bytes, y by 1.
    const uint8_t columnMajor[6] = {1, 4, 2, 5, 3, 6};
    ASSERT_EQ(ZRCImgWritePlane(image.get(), 1, columnMajor, 2, 1), 0);
    uint8_t rowMajor[6] = {};
    // Reading with an x step of 1 and a y step of 3 gives dense row-major order, whatever the
    // image's bottom-up storage.
    ASSERT_EQ(ZRCImgReadPlane(image.get(), 1, rowMajor, 1, 3), 0);
    EXPECT_EQ(std::vector<uint8_t>(rowMajor, rowMajor + 6),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ImageTest, FillRoundsAndClampsToTheDataType) {
    struct Case {
        uint32_t dataType;
        double value;
        double expected;
    };
    for (const Case c :
         {Case{ZRCIMG_DT_UINT8, 300.0, 255.0}, Case{ZRCIMG_DT_UINT8, -4.0, 0.0},
          Case{ZRCIMG_DT_UINT16, 1234.6, 1235.0}, Case{ZRCIMG_DT_INT16, -40000.0, -32768.0},
          Case{ZRCIMG_DT_FLOAT32, 0.25, 0.25}}) {
        Handle image;
        ASSERT_EQ(ZRCImgCreate(2, 2, 2, c.dataType, ZRCIMG_LAYOUT_INTERLEAVED, image.out()), 0);
        // Plane index -1 fills every plane, so checking only plane 1 shows the fill reached a
        // plane beyond the first.
        ASSERT_EQ(ZRCImgFill(image.get(), -1, c.value), 0);
        void* base = nullptr;
        ptrdiff_t xinc = 0;
        ptrdiff_t yinc = 0;
        ASSERT_NE(ZRCUtilitiesLinearAccess(image.get(), 1, &base, &xinc, &yinc), 0);
        // One x step plus one y step is the sample at (1, 1), the last of a 2 × 2 plane, whatever
        // the sign of the row step.
        const auto* last = static_cast<const unsigned char*>(base) + xinc + yinc;
        double actual = 0;
        switch (c.dataType) {
            case ZRCIMG_DT_UINT8:
                actual = *last;
                break;
            case ZRCIMG_DT_UINT16:
                actual = *reinterpret_cast<const uint16_t*>(last);
                break;
            case ZRCIMG_DT_INT16:
                actual = *reinterpret_cast<const int16_t*>(last);
                break;
            default:
                actual = *reinterpret_cast<const float*>(last);
                break;
        }
        EXPECT_EQ(actual, c.expected) << c.dataType << " " << c.value;
    }
}

TEST(ImageTest, DataTypesCarryBitsAndFlags) {
    EXPECT_EQ(ZRCImgBitsPerPixel(ZRCIMG_DT_UINT8), 8);
    EXPECT_EQ(ZRCImgBitsPerPixel(ZRCIMG_DT_UINT16), 16);
    EXPECT_EQ(ZRCImgBitsPerPixel(ZRCIMG_DT_FLOAT32), 32);
    EXPECT_EQ(ZRCImgBitsPerPixel(ZRCIMG_DT_INT16), 16);
    // 24 is no data type, so it has 0 bits, as has 0.
    EXPECT_EQ(ZRCImgBitsPerPixel(24), 0);
    EXPECT_EQ(ZRCImgBitsPerPixel(0), 0);
    // Float and signed types carry flag bits that can be tested alone.
    EXPECT_NE(ZRCIMG_DT_FLOAT32 & ZRCIMG_DT_FLOAT, 0u);
    EXPECT_NE(ZRCIMG_DT_INT16 & ZRCIMG_DT_SIGNED, 0u);
}

// A source area in inclusive left, top, right, bottom coordinates and the map size to produce from
// it.
struct MapCase {
    ZRCImgRect area;
    int32_t width;
    int32_t height;
};

// A 16 x 8 image whose sample at (x, y) is y * 16 + x.
Handle rampImage() {
    Handle image;
    // 16 × 8 = 128 samples, so each index fits in a byte unchanged.
    EXPECT_EQ(ZRCImgCreate(16, 8, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_BOTTOM_UP, image.out()), 0);
    std::vector<uint8_t> ramp(16 * 8);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(ZRCImgWritePlane(image.get(), 0, ramp.data(), 1, 16), 0);
    return image;
}

TEST(ImageMapTest, HasTheRequestedSizeAndPicksNearestSourcePixels) {
    Handle source = rampImage();
    for (const MapCase c :
         {MapCase{{0, 0, 15, 7}, 16, 8}, MapCase{{0, 0, 15, 7}, 4, 2}, MapCase{{4, 2, 5, 3}, 8, 8},
          MapCase{{15, 7, 15, 7}, 3, 1}, MapCase{{0, 0, 15, 7}, 1000, 3}}) {
        Handle map;
        // Map creation answers nonzero on success.
        ASSERT_NE(ZRCImgCreateImageMap(source.get(), &c.area, c.width, c.height, map.out()), 0);
        ASSERT_EQ(ZRCImgWidth(map.get()), c.width);
        ASSERT_EQ(ZRCImgHeight(map.get()), c.height);
        EXPECT_EQ(ZRCImgPlaneDataType(map.get(), 0), ZRCIMG_DT_UINT8);
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
        ASSERT_EQ(ZRCImgReadPlane(map.get(), 0, pixels.data(), 1, c.width), 0);
        // Corners come from the area's corners when the map is not larger.
        const int32_t columns = c.area.right - c.area.left + 1;
        const int32_t rows = c.area.bottom - c.area.top + 1;
        // Nearest source index to the centre of map pixel i: first + floor((i + 0.5) · count /
        // newCount). For 16 columns shrunk to 4, i = 0 picks column 2 and i = 3 picks 7 · 16 / 8 =
        // 14; at 1000 wide, i = 999 picks 1999 · 16 / 2000 = 15.
        const auto pick = [](int32_t first, int32_t count, int32_t newCount, int32_t i) {
            return first + (2 * i + 1) * count / (2 * newCount);
        };
        for (int32_t y : {0, c.height - 1}) {
            for (int32_t x : {0, c.width - 1}) {
                const int32_t sx = pick(c.area.left, columns, c.width, x);
                const int32_t sy = pick(c.area.top, rows, c.height, y);
                // Every ramp sample equals its own offset y · 16 + x, so the expected value is sy
                // · 16 + sx.
                EXPECT_EQ(pixels[y * c.width + x], sy * 16 + sx);
            }
        }
    }
}

// Every map pixel is the source pixel nearest to its centre, whatever path
// the resampler takes: shuffled runs of 16 (down to a quarter of the size),
// byte by byte (smaller still, runs at the right edge of a row, tails,
// interleaved planes, wider samples).
TEST(ImageMapTest, EveryPixelIsTheNearestSourcePixel) {
    struct Case {
        const char* name;
        uint32_t layout;
        int32_t planes;
        uint32_t dataType;
        ZRCImgRect area;
        int32_t width, height;
    };
    constexpr int32_t kWidth = 300;
    constexpr int32_t kHeight = 24;
    const ZRCImgRect all{0, 0, kWidth - 1, kHeight - 1};
    for (const Case c : {
             Case{"a third", 0, 1, ZRCIMG_DT_UINT8, all, 100, 8},
             Case{"a quarter", 0, 1, ZRCIMG_DT_UINT8, all, 75, 6},
             Case{"a fifth", 0, 1, ZRCIMG_DT_UINT8, all, 60, 5},
             Case{"enlarged", 0, 1, ZRCIMG_DT_UINT8, {10, 3, 109, 12}, 250, 20},
             Case{"same size, odd tail", 0, 1, ZRCIMG_DT_UINT8, {1, 0, 283, 23}, 283, 24},
             Case{"right edge",
                  ZRCIMG_LAYOUT_BOTTOM_UP,
                  1,
                  ZRCIMG_DT_UINT8,
                  {250, 5, 299, 9},
                  40,
                  5},
             Case{"one run and a tail", 0, 1, ZRCIMG_DT_UINT8, {7, 0, 60, 23}, 17, 3},
             Case{"three planes", 0, 3, ZRCIMG_DT_UINT8, all, 97, 7},
             Case{"interleaved", ZRCIMG_LAYOUT_INTERLEAVED, 3, ZRCIMG_DT_UINT8, all, 97, 7},
             Case{"16-bit", 0, 1, ZRCIMG_DT_UINT16, all, 97, 7},
         }) {
        SCOPED_TRACE(c.name);
        Handle source;
        ASSERT_EQ(ZRCImgCreate(kWidth, kHeight, c.planes, c.dataType, c.layout, source.out()), 0);
        const int32_t bytes = ZRCImgBitsPerPixel(c.dataType) / 8;
        std::vector<std::vector<uint8_t>> planes;
        for (int32_t p = 0; p < c.planes; ++p) {
            std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * bytes);
            for (size_t i = 0; i < samples.size(); ++i) {
                // Derives each byte from its index and, through the shift, from the plane, so
                // picking the wrong pixel or plane would most likely show as a mismatch.
                samples[i] = static_cast<uint8_t>((i * 2654435761u) >> (13 + p));
            }
            ASSERT_EQ(ZRCImgWritePlane(source.get(), p, samples.data(), bytes, kWidth * bytes), 0);
            planes.push_back(std::move(samples));
        }
        Handle map;
        ASSERT_NE(ZRCImgCreateImageMap(source.get(), &c.area, c.width, c.height, map.out()), 0);
        const auto pick = [](int32_t first, int32_t last, int32_t newCount, int32_t i) {
            // Same centre formula with an inclusive last index; for "a third", 300 columns into
            // 100, i = 99 picks 199 · 300 / 200 = 298.
            return first + (2 * i + 1) * (last - first + 1) / (2 * newCount);
        };
        for (int32_t p = 0; p < c.planes; ++p) {
            std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * bytes);
            ASSERT_EQ(ZRCImgReadPlane(map.get(), p, pixels.data(), bytes, c.width * bytes), 0);
            int mismatches = 0;
            for (int32_t y = 0; y < c.height; ++y) {
                for (int32_t x = 0; x < c.width; ++x) {
                    const int32_t sx = pick(c.area.left, c.area.right, c.width, x);
                    const int32_t sy = pick(c.area.top, c.area.bottom, c.height, y);
                    // Byte offset into the dense copy kept of the source plane.
                    const uint8_t* expected = &planes[p][(sy * kWidth + sx) * bytes];
                    const uint8_t* actual = &pixels[(y * c.width + x) * bytes];
                    // Counts mismatches instead of asserting per pixel, so a wrong path yields one
                    // failure, not thousands.
                    mismatches += std::memcmp(expected, actual, bytes) != 0;
                }
            }
            EXPECT_EQ(mismatches, 0) << "plane " << p;
        }
    }
}

TEST(ImageMapTest, RejectsAreasOutsideTheImageAndEmptySizes) {
    Handle source = rampImage();
    // An area starting at -1, one ending past the last column 15, one with right before left, and
    // a map width of 0.
    for (const MapCase c : {MapCase{{-1, 0, 3, 3}, 2, 2}, MapCase{{0, 0, 16, 7}, 2, 2},
                            MapCase{{3, 0, 2, 7}, 2, 2}, MapCase{{0, 0, 15, 7}, 0, 2}}) {
        // Preset to non-null, so the check proves a failure clears it.
        void* map = reinterpret_cast<void*>(1);
        // This entry answers 0 on failure, and leaves a recorded text.
        EXPECT_EQ(ZRCImgCreateImageMap(source.get(), &c.area, c.width, c.height, &map), 0);
        EXPECT_EQ(map, nullptr);
        EXPECT_FALSE(readRecordedError().text.empty());
    }
}

TEST(ImageErrorTest, BadCreationArgumentsFailWithClearTexts) {
    struct Case {
        int32_t width, height, planes;
        uint32_t dataType, layout;
        const char* text;
    };
    // Each case breaks one rule: zero width, five planes, no planes, an unknown data type, an
    // unknown layout bit, and a size too large to create.
    for (const Case c : {Case{0, 4, 1, ZRCIMG_DT_UINT8, 0, "image width and height"},
                         Case{4, 4, 5, ZRCIMG_DT_UINT8, 0, "plane count"},
                         Case{4, 4, 0, ZRCIMG_DT_UINT8, 0, "plane count"},
                         Case{4, 4, 1, 24, 0, "unsupported image data type"},
                         Case{4, 4, 1, ZRCIMG_DT_UINT8, 8, "unknown image layout"},
                         Case{1 << 20, 1 << 20, 4, ZRCIMG_DT_FLOAT64, 0, "image too large"}}) {
        // Preset to non-null, so the check proves a failed create clears the out handle.
        void* image = reinterpret_cast<void*>(1);
        EXPECT_LT(ZRCImgCreate(c.width, c.height, c.planes, c.dataType, c.layout, &image), 0);
        EXPECT_EQ(image, nullptr);
        EXPECT_NE(readRecordedError().text.find(c.text), std::string::npos)
            << readRecordedError().text;
    }
    // A null out pointer is refused as well.
    EXPECT_LT(ZRCImgCreate(4, 4, 1, ZRCIMG_DT_UINT8, 0, nullptr), 0);
}

TEST(ImageErrorTest, HandlesThatAreNoImagesFailWithoutCrashing) {
    void* block = nullptr;
    // A live handle owning a plain block, which is not an image.
    Handle bare(ZRBAllocateObject(8, &block));  // a live handle without an image
    Handle released;
    ASSERT_EQ(ZRCImgCreate(2, 2, 1, ZRCIMG_DT_UINT8, 0, released.out()), 0);
    // Kept after release, so it names a handle that no longer exists.
    void* stale = released.get();
    ASSERT_EQ(ZRCImgRelease(released.release()), 0);

    // Null, stale and non-image handles each get their own recorded text, and the queries return
    // 0.
    EXPECT_EQ(ZRCImgWidth(nullptr), 0);
    EXPECT_EQ(readRecordedError().text, "image handle must not be null");
    EXPECT_EQ(ZRCImgHeight(stale), 0);
    EXPECT_EQ(readRecordedError().text, "invalid image handle");
    EXPECT_EQ(readRecordedError().code, static_cast<int32_t>(0x8000001D));
    EXPECT_EQ(ZRCImgPlaneCount(bare.get()), 0);
    EXPECT_EQ(readRecordedError().text, "handle is no image");

    // The query form answers 0 for each bad handle.
    EXPECT_EQ(ZRCImgIsImage(bare.get()), 0);
    EXPECT_EQ(ZRCImgIsImage(stale), 0);
    EXPECT_EQ(ZRCImgIsImage(nullptr), 0);

    void* base = nullptr;
    const ZRCImgVPAEntry* table = nullptr;
    ptrdiff_t xinc = 0;
    ptrdiff_t yinc = 0;
    EXPECT_EQ(ZRCImgGetImageVPA(stale, 0, &base, &table, nullptr), 0);
    EXPECT_EQ(ZRCUtilitiesLinearAccess(bare.get(), 0, &base, &xinc, &yinc), 0);
    EXPECT_EQ(ZRCImgShare(stale), static_cast<int32_t>(0x8000001D));
    EXPECT_EQ(ZRCImgRelease(stale), static_cast<int32_t>(0x8000001D));
    // Releasing null is accepted and does nothing.
    EXPECT_EQ(ZRCImgRelease(nullptr), 0);
}

TEST(ImageErrorTest, PlaneIndexOutOfRange) {
    Handle image;
    ASSERT_EQ(ZRCImgCreate(2, 2, 3, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_INTERLEAVED, image.out()), 0);
    void* base = nullptr;
    const ZRCImgVPAEntry* table = nullptr;
    ptrdiff_t xinc = 0;
    ptrdiff_t yinc = 0;
    // Three planes make 3 the first invalid index; -1 is invalid here too, though the fill entry
    // reads -1 as all planes.
    EXPECT_EQ(ZRCImgPlaneDataType(image.get(), 3), 0u);
    EXPECT_EQ(readRecordedError().text, "plane index out of range");
    EXPECT_EQ(ZRCImgGetImageVPA(image.get(), -1, &base, &table, nullptr), 0);
    EXPECT_EQ(ZRCUtilitiesLinearAccess(image.get(), 3, &base, &xinc, &yinc), 0);
    EXPECT_EQ(readRecordedError().text, "plane index out of range");
    EXPECT_LT(ZRCImgFill(image.get(), 3, 1.0), 0);
}

TEST(ImageTest, ShareKeepsTheImageAliveUntilTheLastRelease) {
    const size_t before = ZRBLiveHandleCount();
    void* image = nullptr;
    ASSERT_EQ(ZRCImgCreate(2, 2, 1, ZRCIMG_DT_UINT8, 0, &image), 0);
    // Sharing adds one owner, so the first release leaves the image readable and only the second
    // frees it.
    ASSERT_EQ(ZRCImgShare(image), 0);
    ASSERT_EQ(ZRCImgRelease(image), 0);
    EXPECT_EQ(ZRCImgWidth(image), 2);
    ASSERT_EQ(ZRCImgRelease(image), 0);
    // The live-handle count returns to its starting value once the last owner releases.
    EXPECT_EQ(ZRBLiveHandleCount(), before);
}

TEST(ImageTest, ReportErrorRecordsForTheCaller) {
    // Reporting records the text and returns the same code, so it can end a failing call in one
    // statement.
    EXPECT_EQ(ZRCImgReportError(static_cast<int32_t>(0x80000001), "C-API call failed"),
              static_cast<int32_t>(0x80000001));
    EXPECT_EQ(readRecordedError().text, "C-API call failed");
}

std::wstring installationDirectory() {
    wchar_t buffer[260] = {};
    // A return of 0 means failure, which becomes "<failed>".
    if (ZRCUtilitiesInstallationDirectory(buffer, 260) == 0) {
        return L"<failed>";
    }
    return buffer;
}

TEST(InstallationDirectoryTest, ComesFromZrbElseFromTheLibraryFolder) {
    {
        // With ZRB set, its value is the answer as given.
        const TestSupport::ScopedEnv zrb("ZRB", "/opt/kit");
        EXPECT_EQ(installationDirectory(), L"/opt/kit");
        wchar_t small[4] = {};
        // Four slots cannot hold the eight characters and a terminator, so the call fails, as it
        // does with no buffer at all.
        EXPECT_EQ(ZRCUtilitiesInstallationDirectory(small, 4), 0);
        EXPECT_EQ(ZRCUtilitiesInstallationDirectory(nullptr, 260), 0);
    }
    const TestSupport::ScopedEnv unset("ZRB", std::nullopt);
    // Without ZRB, the answer is the parent folder of the weakly canonical ZR_APP_DIR.
    const auto expected = std::filesystem::weakly_canonical(ZR_APP_DIR).parent_path();
    EXPECT_EQ(installationDirectory(), expected.wstring());
}

}  // namespace
