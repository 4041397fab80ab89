// Reading sample values of an image as doubles, whatever the plane's data
// type: the hover readout of the image view and the result models share it.
#pragma once

#include <cstdint>
#include <vector>

namespace Zrb {
class Image;
class ImagePlane;
}  // namespace Zrb

namespace Zrb::UI {

// The sample at (x, y) of a plane: integers of 1, 2, 4 or 8 bytes (signed
// when the data type says so), floats of 4 or 8 bytes; not-a-number for any
// other sample size. std::invalid_argument "invalid image position" outside
// the plane.
double SampleValue(const ImagePlane& plane, int32_t x, int32_t y);

// One value a plane, in plane order, at (x, y).
std::vector<double> PixelValues(const Image& image, int32_t x, int32_t y);

// The pixel under an image position (fractions cut off; a position on the
// right or bottom edge reads the last column or row). Empty when the
// position lies outside the image.
std::vector<double> PixelValuesAt(const Image& image, double x, double y);

}  // namespace Zrb::UI
