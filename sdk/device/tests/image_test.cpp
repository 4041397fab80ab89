/*
 * Tests Zrb::Image and Zrb::Driver::MultiPartImage on images built by the test support code. The
 * tests cover wrapping raw handles, plane geometry and pixel addressing, range checks, resampled
 * image maps, and wrapping again a composite delivered by an image stream. Each test holds a
 * Zrb::Test::LiveHandleCheck for its whole run. Failures that pass through the kit are checked
 * twice: once as the thrown exception, and once as the error text stored in the kit, which begins
 * with kReportStart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ZRCImg.h"
#include "support/kit_objects.h"
#include "support/mock_camera.h"
#include "zrb/driver/image_stream.h"
#include "zrb/driver/multi_part_image.h"
#include "zrb/image.h"
#include "zrb/image_plane.h"
#include "zrb/zrb_exception.h"

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Zrb::Image;
using Zrb::KitHandle;
using Zrb::Driver::MultiPartImage;

// Fixed start of every failed-call report; each test appends the part that names the call and its
// error code.
const std::string kReportStart =
    "C-API call failed; try getting a log by using signetactl or Signeta: ";

class ImageTest : public ::testing::Test {
protected:
    // Built before and destroyed after each test body, so it spans every handle a test creates and
    // drops.
    Zrb::Test::LiveHandleCheck handles_;
};

TEST_F(ImageTest, WrapsAnImageHandleWithItsOwnReference) {
    KitHandle handle = Zrb::Test::BuildImage(5, 3);
    auto image = Image::Create(handle.get());
    // The builder's KitHandle is dropped before any read, so the reads below work only because the
    // image holds a reference of its own.
    handle.reset();
    EXPECT_EQ(image->Width(), 5);
    EXPECT_EQ(image->Height(), 3);
    EXPECT_EQ(image->PlaneCount(), 1);
    EXPECT_EQ(image->DataType(0), ZRCIMG_DT_UINT8);
    // Contains accepts 0 <= x < Width and 0 <= y < Height: (4,2) is the last pixel of a 5x3 image,
    // x=5 is one past the end, and y=-1 lies below zero.
    EXPECT_TRUE(image->Contains(4, 2));
    EXPECT_FALSE(image->Contains(5, 2));
    EXPECT_FALSE(image->Contains(0, -1));
}

TEST_F(ImageTest, RefusesNullAndObjectsThatAreNoImage) {
    EXPECT_THAT([] { Image::Create(nullptr); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle must not be null")));
    KitHandle map = Zrb::Test::BuildNodeMap({});
    EXPECT_THAT(
        [&] { Image::Create(map.get()); },
        ThrowsMessage<std::invalid_argument>(StrEq("image handle must be an IImage object")));
    // The failed test was reported to the kit.
    const Zrb::Test::StoredError reported = Zrb::Test::LastStoredError();
    // The report shows this code as 1, with its top bit cleared.
    EXPECT_EQ(static_cast<uint32_t>(reported.code), 0x80000001u);
    EXPECT_EQ(reported.text, kReportStart + R"({"Name": "IsImage", "ZRC_ERROR_CODE": 1})");
}

TEST_F(ImageTest, PlanesReadThroughTheAccessTable) {
    // Adopt takes the builder's KitHandle itself, while Create borrows a raw handle.
    auto image = Image::Adopt(Zrb::Test::BuildImage(6, 4));
    auto plane = image->Plane(0);
    EXPECT_EQ(plane->Index(), 0);
    EXPECT_EQ(plane->Width(), 6);
    EXPECT_EQ(plane->Height(), 4);
    EXPECT_EQ(plane->DataType(), ZRCIMG_DT_UINT8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // As checked here, each byte holds its row-major index, so pixel (x,y) of this 6-wide
            // plane holds x + y*6.
            EXPECT_EQ(static_cast<int>(*plane->Address(x, y)), x + y * 6) << x << "," << y;
            // Address must equal Base plus both offsets, so ColumnOffset and RowOffset are each
            // usable alone.
            EXPECT_EQ(plane->Address(x, y),
                      plane->Base() + plane->ColumnOffset(x) + plane->RowOffset(y));
        }
    }
    // The plane keeps the image's pixels alive.
    image.reset();
    // 23 = 5 + 3*6, the last pixel, read after the image object is gone.
    EXPECT_EQ(static_cast<int>(*plane->Address(5, 3)), 23);
}

TEST_F(ImageTest, PositionsAndPlanesOutsideTheImageAreRefused) {
    auto image = Image::Adopt(Zrb::Test::BuildImage(6, 4));
    // The image has one plane, so only index 0 is valid; -1, 1 and 4 all miss.
    for (int index : {-1, 1, 4}) {
        EXPECT_THAT([&] { image->Plane(index); },
                    ThrowsMessage<std::out_of_range>(StrEq("plane index out of range")));
        EXPECT_THAT([&] { image->DataType(index); },
                    ThrowsMessage<std::out_of_range>(StrEq("plane index out of range")));
    }
    auto plane = image->Plane(0);
    // Each position lies one step outside the 6x4 plane on one side.
    for (const auto& position :
         {std::pair{6, 0}, std::pair{0, 4}, std::pair{-1, 0}, std::pair{0, -1}}) {
        EXPECT_THAT([&] { plane->Address(position.first, position.second); },
                    ThrowsMessage<std::invalid_argument>(StrEq("invalid image position")));
    }
    EXPECT_THAT([&] { plane->ColumnOffset(6); },
                ThrowsMessage<std::invalid_argument>(StrEq("invalid image position")));
    EXPECT_THAT([&] { plane->RowOffset(4); },
                ThrowsMessage<std::invalid_argument>(StrEq("invalid image position")));
}

TEST_F(ImageTest, ImageMapsResampleAnArea) {
    auto image = Image::Adopt(Zrb::Test::BuildImage(8, 8));
    auto map = image->CreateImageMap(ZRCImgRect{2, 2, 5, 5}, 4, 4);
    EXPECT_EQ(map->Width(), 4);
    EXPECT_EQ(map->Height(), 4);
    // The map's first pixel comes from source pixel (2,2) of the 8-wide image, which holds 2 + 2*8
    // = 18.
    EXPECT_EQ(static_cast<int>(*map->Plane(0)->Address(0, 0)), 2 + 2 * 8);
}

TEST_F(ImageTest, AFailedImageMapRaisesTheReport) {
    auto image = Image::Adopt(Zrb::Test::BuildImage(8, 8));
    EXPECT_THAT(
        [&] {
            // The zero size makes the kit refuse the map, and the exception text is the full
            // CreateImageMap report.
            image->CreateImageMap(ZRCImgRect{0, 0, 3, 3}, 0, 4);
        },
        ThrowsMessage<Zrb::ZrbException>(
            StrEq(kReportStart + R"({"Name": "CreateImageMap", "ZRC_ERROR_CODE": 1})")));
}

// Create refuses null first and then any handle that is no composite. A node map passes as a
// composite but fails the image check with ZrbException instead of invalid_argument.
TEST_F(ImageTest, MultiPartImagesNeedAnImageComposite) {
    EXPECT_THAT([] { MultiPartImage::Create(nullptr); },
                ThrowsMessage<std::invalid_argument>(StrEq("handle must not be null")));
    KitHandle plain = Zrb::Test::BuildImage(4, 4);
    EXPECT_THAT([&] { MultiPartImage::Create(plain.get()); },
                ThrowsMessage<std::invalid_argument>(
                    StrEq("composite handle must be an IComposite object")));
    KitHandle map = Zrb::Test::BuildNodeMap({});
    EXPECT_THAT([&] { MultiPartImage::Create(map.get()); },
                ThrowsMessage<Zrb::ZrbException>(StrEq("acquired composite is not an image")));
}

TEST_F(ImageTest, ADeliveredCompositeCanBeWrappedAgain) {
    Zrb::Test::MockCamera camera;
    KitHandle device = camera.OpenDevice("Camera");
    auto stream = Zrb::Driver::ImageStream::Adopt(Zrb::Test::MockCamera::StreamOf(device.get()));
    stream->Start();
    // Waits up to 10.0 for one delivered image; the unit is WaitFor's.
    auto delivered = stream->WaitFor(10.0).image;
    ASSERT_NE(delivered, nullptr);
    // As the Python side hands a stream image back.
    auto again = MultiPartImage::Create(delivered->Handle());
    // Wrapping again refers to the same raw handle.
    EXPECT_EQ(again->Handle(), delivered->Handle());
    EXPECT_EQ(
        again->NodeMap(L"VinBuffer")->Node<Zrb::GenApi::IntegerNode>(L"SizeFilled")->GetValue(),
        Zrb::Test::MockCamera::kWidth * Zrb::Test::MockCamera::kHeight);
    // And as a plain image.
    EXPECT_EQ(Image::Create(delivered->Handle())->Width(), Zrb::Test::MockCamera::kWidth);
}

}  // namespace
