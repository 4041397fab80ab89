/*
 * Builds, for an image of fixed size, two float maps giving the distorted source position of each
 * output pixel, and undistorts point lists with the same lens. The constructor only stores size,
 * crop flag and interpolation mode. The calibration is parsed into distortion_ and cameraMatrix_,
 * and buildMaps must run before sourceCorner or bilinearWeights read the maps. buildMaps fills
 * sourceX_ and sourceY_ row by row, checks the mode and, if asked, cuts the maps down to the valid
 * block, which sets the output size. undistortPoints uses only the parsed lens, not the maps.
 */
#include "undist_filter.h"

#include <algorithm>
#include <new>

#include "lens_batch.h"
#include "zrbBase/exception.h"

namespace Zrb::Core2D {
namespace {

// The maps start uninitialised because every entry is written afterwards. Both allocation failures
// become the library's bad_alloc with one message.
std::unique_ptr<float[]> allocateMap(std::size_t count) {
    try {
        return std::make_unique_for_overwrite<float[]>(count);
    } catch (const std::bad_alloc&) {
        throw zrbBase::bad_alloc("Not enough memory for the undistortion map");
    } catch (const std::length_error&) {
        throw zrbBase::bad_alloc("Not enough memory for the undistortion map");
    }
}

}  // namespace

UndistFilter::UndistFilter(int32_t inputWidth, int32_t inputHeight, bool cropToValid,
                           int32_t interpolation)
    : inputWidth_(inputWidth),
      inputHeight_(inputHeight),
      cropToValid_(cropToValid),
      interpolation_(interpolation) {}

// pixel indexes the output map row by row at outputWidth_, which is narrower than the input after
// a crop.
SourceCorner UndistFilter::sourceCorner(std::size_t pixel) const {
    return {cornerOf(sourceX_[pixel]), cornerOf(sourceY_[pixel])};
}

std::array<float, 4> UndistFilter::bilinearWeights(std::size_t pixel) const {
    return weightsOf(sourceX_[pixel], sourceY_[pixel]);
}

void UndistFilter::buildMaps() {
    // Checked before anything else, so a bad size is reported as invalid_argument before a bad
    // interpolation mode.
    if (inputWidth_ < 1 || inputHeight_ < 1) {
        throw zrbBase::invalid_argument("Image width and height must be at least 1");
    }
    const LensModel model = LensModel::from(distortion_, cameraMatrix_);
    const std::size_t width = static_cast<std::size_t>(inputWidth_);
    // Computed in size_t so that width × height does not overflow int32.
    const std::size_t count = width * static_cast<std::size_t>(inputHeight_);
    sourceX_ = allocateMap(count);
    sourceY_ = allocateMap(count);
    const DistortedRowFn distortedRow = distortedRowFn();
    for (int32_t v = 0; v < inputHeight_; ++v) {
        distortedRow(model, v, inputWidth_, sourceX_.get() + v * width, sourceY_.get() + v * width);
    }
    if (interpolation_ != 1) {
        throw zrbBase::runtime_error("Unsupported interpolation mode");
    }
    // The output starts at the input size; only a crop shrinks it.
    outputWidth_ = inputWidth_;
    outputHeight_ = inputHeight_;
    if (cropToValid_) {
        cropToValidRegion();
    }
}

// Keeps the largest block of whole rows and columns in which every source
// corner has its right and lower neighbour inside the input.
void UndistFilter::cropToValidRegion() {
    // For the identity lens on 5×4, only the last column and row reach w-1 and h-1, so right = 4,
    // bottom = 3 and the block is 4×3. A column is dropped if the pixel of any row in it looks
    // outside.
    const int32_t w = inputWidth_;
    const int32_t h = inputHeight_;
    int32_t left = -1;
    int32_t right = w;
    int32_t top = -1;
    int32_t bottom = h;
    for (int32_t v = 0; v < h; ++v) {
        const float* rowX = sourceX_.get() + static_cast<std::size_t>(v) * w;
        const float* rowY = sourceY_.get() + static_cast<std::size_t>(v) * w;
        for (int32_t u = 0; u < w; ++u) {
            const int32_t x0 = cornerOf(rowX[u]);
            const int32_t y0 = cornerOf(rowY[u]);
            if (x0 < 0) {
                left = std::max(left, u);
            }
            // x0 + 1 must also lie inside, hence w - 1 rather than w.
            if (x0 >= w - 1) {
                right = std::min(right, u);
            }
            if (y0 < 0) {
                top = std::max(top, v);
            }
            if (y0 >= h - 1) {
                bottom = std::min(bottom, v);
            }
        }
    }
    const int32_t croppedWidth = right - left - 1;
    const int32_t croppedHeight = bottom - top - 1;
    // Also catches bounds that cross, where the innermost left offender lies right of the
    // innermost right one.
    if (croppedWidth <= 0 || croppedHeight <= 0) {
        throw zrbBase::runtime_error("No valid pixel is left after cropping");
    }
    // No corner fell outside, so the maps are kept without copying.
    if (croppedWidth == w && croppedHeight == h) {
        return;
    }
    const std::size_t count =
        static_cast<std::size_t>(croppedWidth) * static_cast<std::size_t>(croppedHeight);
    auto croppedX = allocateMap(count);
    auto croppedY = allocateMap(count);
    for (int32_t v = 0; v < croppedHeight; ++v) {
        const std::size_t from = static_cast<std::size_t>(top + 1 + v) * w + (left + 1);
        const std::size_t to = static_cast<std::size_t>(v) * croppedWidth;
        std::copy_n(sourceX_.get() + from, croppedWidth, croppedX.get() + to);
        std::copy_n(sourceY_.get() + from, croppedWidth, croppedY.get() + to);
    }
    // Replacing the maps frees the full-size ones. The output size follows, so indices use the
    // cropped width.
    sourceX_ = std::move(croppedX);
    sourceY_ = std::move(croppedY);
    outputWidth_ = croppedWidth;
    outputHeight_ = croppedHeight;
}

void UndistFilter::undistortPoints(const double* points, int32_t count, double* result) const {
    // A count of zero or less succeeds before the null check. points and result hold interleaved
    // x, y pairs and may be the same array.
    if (count <= 0) {
        return;
    }
    if (points == nullptr || result == nullptr) {
        throw zrbBase::argument_null("No point or result array given");
    }
    undistortPointsFn()(LensModel::from(distortion_, cameraMatrix_), points, count, result);
}

}  // namespace Zrb::Core2D
