// The undistortion filter object that lives behind a ZRCore2D handle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ZRB/IDisposableType.h"
#include "ZRCImg.h"

namespace Zrb::Core2D {

// Total worker threads of a run, shared out among the image's planes.
enum class ThreadingMode : int32_t {
    None = 0,
    Hardware = -1,
    Two = 2,
    Four = 4,
    Eight = 8,
    Sixteen = 16,
};

struct SourceCorner {
    int32_t x;
    int32_t y;
    bool operator==(const SourceCorner&) const = default;
};

class UndistFilter : public ZRB::IDisposableType {
public:
    UndistFilter(int32_t inputWidth, int32_t inputHeight, bool cropToValid, int32_t interpolation);

    // Fills distortion and cameraMatrix from a JSON calibration description.
    void parseCalibration(const char* text);
    // Computes the per-pixel source positions and, when asked, the crop.
    void buildMaps();

    void run(int32_t threading, ZRCImgHandle input, ZRCImgHandle output) const;
    void undistortPoints(const double* points, int32_t count, double* result) const;

    int32_t inputWidth() const { return inputWidth_; }
    int32_t inputHeight() const { return inputHeight_; }
    int32_t outputWidth() const { return outputWidth_; }
    int32_t outputHeight() const { return outputHeight_; }
    const std::vector<double>& distortion() const { return distortion_; }
    const std::vector<std::vector<double>>& cameraMatrix() const { return cameraMatrix_; }

    // The map is kept as the float source position of every output pixel:
    // its integer corner and its bilinear weights follow from it exactly, at
    // a third of the memory of storing them.
    std::span<const float> sourceX() const { return {sourceX_.get(), mapSize()}; }
    std::span<const float> sourceY() const { return {sourceY_.get(), mapSize()}; }
    SourceCorner sourceCorner(std::size_t pixel) const;
    std::array<float, 4> bilinearWeights(std::size_t pixel) const;

private:
    int32_t inputWidth_;
    int32_t inputHeight_;
    bool cropToValid_;
    int32_t interpolation_;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    std::vector<double> distortion_;
    std::vector<std::vector<double>> cameraMatrix_;
    std::unique_ptr<float[]> sourceX_;
    std::unique_ptr<float[]> sourceY_;

    std::size_t mapSize() const {
        return static_cast<std::size_t>(outputWidth_) * static_cast<std::size_t>(outputHeight_);
    }
    void cropToValidRegion();
};

}  // namespace Zrb::Core2D
