// A pipeline's sample as a kit image: shown without a copy only when the
// sample alone holds its buffer, since the script may write to its image.
#include "sample_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gst_holder.h"
#include "gst_runtime.h"

namespace {

using namespace Contracts::Kit;
using namespace Contracts::Kit::GStreamer;

constexpr int kWidth = 8;
constexpr int kHeight = 4;

class SampleImage : public ::testing::Test {
protected:
    // Each test gets an 8 x 4 GRAY8 caps and a 32-byte buffer whose every byte is 7, both held by
    // the fixture.
    void SetUp() override {
        requireGStreamer();
        caps_.reset(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "GRAY8", "width",
                                        G_TYPE_INT, kWidth, "height", G_TYPE_INT, kHeight,
                                        "framerate", GST_TYPE_FRACTION, 30, 1, nullptr));
        buffer_.reset(gst_buffer_new_allocate(nullptr, kWidth * kHeight, nullptr));
        gst_buffer_memset(buffer_.get(), 0, 7, kWidth * kHeight);
    }

    // The first sample of the buffer's memory.
    const std::byte* BufferData() {
        GstMapInfo map;
        // The buffer is mapped for reading only long enough to learn where its memory lies, and
        // the pointer is returned after the unmap.
        gst_buffer_map(buffer_.get(), &map, GST_MAP_READ);
        const auto* data = reinterpret_cast<const std::byte*>(map.data);
        gst_buffer_unmap(buffer_.get(), &map);
        return data;
    }

    MiniObjectRef<GstCaps> caps_;
    MiniObjectRef<GstBuffer> buffer_;
};

TEST_F(SampleImage, ABufferTheSampleAloneHoldsIsShown) {
    const std::byte* data = BufferData();
    MiniObjectRef<GstSample> sample(gst_sample_new(buffer_.get(), caps_.get(), nullptr, nullptr));
    // Dropping the fixture's reference leaves the sample as the buffer's only holder. That is the
    // case in which the image must show the buffer's memory without a copy.
    buffer_.reset();
    const auto image = imageOfSample(sample.get());
    EXPECT_EQ(image->data(), data);
    EXPECT_EQ(std::to_integer<int>(image->data()[kWidth * kHeight - 1]), 7);
}

TEST_F(SampleImage, ABufferSomebodyElseHoldsIsCopied) {
    MiniObjectRef<GstSample> sample(gst_sample_new(buffer_.get(), caps_.get(), nullptr, nullptr));
    const auto image = imageOfSample(sample.get());
    // The fixture still holds the buffer, so the image must have its own memory with the same
    // samples. Writing 1 over all of it must leave the buffer's 7 untouched.
    ASSERT_NE(image->data(), BufferData());
    EXPECT_EQ(std::to_integer<int>(image->data()[0]), 7);
    std::memset(image->data(), 1, kWidth * kHeight);
    EXPECT_EQ(std::to_integer<int>(BufferData()[0]), 7);
}

}  // namespace
