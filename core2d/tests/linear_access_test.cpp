// A plane without linear access: the planes before it are still written,
// the rest stay untouched, and the run reports "Linear access failed". The
// image library is replaced here by fakes (this file provides the filter's
// image access functions, so the library's own are not linked).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core2d_test_support.h"
#include "image_access.h"
#include "undist_filter.h"
#include "zrbBase/exception.h"

namespace Zrb::Core2D::Test {
namespace {

struct FakeImage {
    int32_t width, height;
    std::vector<std::vector<uint8_t>> planes;
    int32_t deniedPlane = -1;
};

}  // namespace
}  // namespace Zrb::Core2D::Test

namespace Zrb::Core2D {

ImageFacts imageFacts(ZRCImgHandle image) {
    const auto* fake = static_cast<const Test::FakeImage*>(image);
    return {fake->width, fake->height, static_cast<int32_t>(fake->planes.size()), ZRCIMG_DT_UINT8};
}

int32_t bitsPerPixel(uint32_t dataType) {
    return static_cast<int32_t>(dataType);
}

bool linearAccess(ZRCImgHandle image, int32_t plane, zrbBase::PlaneAccess& access) {
    auto* fake = static_cast<Test::FakeImage*>(image);
    if (plane == fake->deniedPlane) {
        return false;
    }
    access = {reinterpret_cast<std::byte*>(fake->planes[plane].data()), 1, fake->width};
    return true;
}

}  // namespace Zrb::Core2D

namespace Zrb::Core2D::Test {
namespace {

class IdentityFilter : public UndistFilter {
public:
    IdentityFilter() : UndistFilter(16, 12, false, 1) {
        parseCalibration(identityCalibration().text().c_str());
        buildMaps();
    }
    int32_t GetInterfaces(ZRB::InterfaceEntry*, std::size_t*) override { return 0; }
};

TEST(LinearAccess, PlanesBeforeTheDeniedOneAreWrittenOnEveryThreading) {
    const IdentityFilter filter;
    for (const int32_t deniedInInput : {0, 1}) {
        for (const int32_t threading : {0, 4, 16}) {
            FakeImage in{16, 12,
                         std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(192, 9))};
            FakeImage out{16, 12,
                          std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(192, 5))};
            (deniedInInput ? in : out).deniedPlane = 1;
            try {
                filter.run(threading, &in, &out);
                FAIL() << "no error";
            } catch (const zrbBase::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Linear access failed");
                EXPECT_EQ(e.code(), static_cast<int32_t>(0x80000001));
            }
            EXPECT_EQ(out.planes[0][0], 9) << "threading " << threading;
            EXPECT_EQ(out.planes[0][191], 0) << "threading " << threading;  // last row and column
            EXPECT_EQ(out.planes[1], std::vector<uint8_t>(192, 5));
            EXPECT_EQ(out.planes[2], std::vector<uint8_t>(192, 5));
        }
    }
}

}  // namespace
}  // namespace Zrb::Core2D::Test
