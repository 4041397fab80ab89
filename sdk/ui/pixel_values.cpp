#include "zrb/ui/pixel_values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "ZRCImg.h"
#include "zrb/image.h"
#include "zrb/image_plane.h"

namespace Zrb::UI {

namespace {

template <class Sample>
double read(const std::byte* address) {
    Sample sample;
    std::memcpy(&sample, address, sizeof sample);
    return static_cast<double>(sample);
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

double floatSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 4:
            return read<float>(address);
        case 8:
            return read<double>(address);
        default:
            return kNoValue;
    }
}

double signedSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 1:
            return read<int8_t>(address);
        case 2:
            return read<int16_t>(address);
        case 4:
            return read<int32_t>(address);
        case 8:
            return read<int64_t>(address);
        default:
            return kNoValue;
    }
}

double unsignedSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 1:
            return read<uint8_t>(address);
        case 2:
            return read<uint16_t>(address);
        case 4:
            return read<uint32_t>(address);
        case 8:
            return read<uint64_t>(address);
        default:
            return kNoValue;
    }
}

// A coordinate on the far edge belongs to the last column or row.
int32_t pixelIndex(double coordinate, int32_t size) {
    const auto index = static_cast<int32_t>(std::floor(coordinate));
    return index == size ? static_cast<int32_t>(coordinate - 1.0) : index;
}

}  // namespace

double SampleValue(const ImagePlane& plane, int32_t x, int32_t y) {
    const std::byte* address = plane.Address(x, y);
    const uint32_t type = plane.DataType();
    const uint32_t bytes = ((type & ZRCIMG_DT_BITS_MASK) + 7) / 8;
    if ((type & ZRCIMG_DT_FLOAT) != 0) {
        return floatSample(address, bytes);
    }
    if ((type & ZRCIMG_DT_SIGNED) != 0) {
        return signedSample(address, bytes);
    }
    return unsignedSample(address, bytes);
}

std::vector<double> PixelValues(const Image& image, int32_t x, int32_t y) {
    const int32_t planes = image.PlaneCount();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(planes));
    for (int32_t p = 0; p < planes; ++p) {
        values.push_back(SampleValue(*image.Plane(p), x, y));
    }
    return values;
}

std::vector<double> PixelValuesAt(const Image& image, double x, double y) {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (!(x >= 0.0 && y >= 0.0 && x <= width && y <= height)) {
        return {};
    }
    return PixelValues(image, pixelIndex(x, width), pixelIndex(y, height));
}

}  // namespace Zrb::UI
