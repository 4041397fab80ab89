/*
 * Reads an image's samples as doubles. SampleValue decodes one sample through SampleDecoder,
 * PixelValues collects one value per plane in plane order, and PixelValuesAt turns a fractional
 * image position into a pixel index first.
 */
#include "zrb/ui/pixel_values.h"

#include <cmath>

#include "sample_decoder.h"
#include "zrb/image.h"
#include "zrb/image_plane.h"

namespace Zrb::UI {

namespace {

// A coordinate on the far edge belongs to the last column or row.
int32_t pixelIndex(double coordinate, int32_t size) {
    const auto index = static_cast<int32_t>(std::floor(coordinate));
    // With width 10, x = 10.0 floors to 10, which equals the size, so it reads column 9; x = 9.7
    // floors to 9 and stays.
    return index == size ? static_cast<int32_t>(coordinate - 1.0) : index;
}

}  // namespace

double SampleValue(const ImagePlane& plane, int32_t x, int32_t y) {
    return SampleDecoder(plane.DataType()).Value(plane.Address(x, y));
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
    // Written as a negated conjunction, so a not-a-number coordinate fails every comparison and
    // also returns empty.
    if (!(x >= 0.0 && y >= 0.0 && x <= width && y <= height)) {
        return {};
    }
    return PixelValues(image, pixelIndex(x, width), pixelIndex(y, height));
}

}  // namespace Zrb::UI
