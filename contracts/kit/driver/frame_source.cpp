/*
 * Supplies a mock stream's images. The constructor decodes the folder's image files, sorted by
 * path, or, when the folder gives no image files, prepares one ramp per plane for a synthetic
 * pattern. produce returns a copy of file number frame mod count, or builds a pattern frame whose
 * rows are copied out of the ramps at an offset that grows with the frame number, with a moving
 * bright bar drawn over them.
 */
#include "frame_source.h"

#include <algorithm>
#include <cstring>

#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

constexpr int32_t kRampPeriod = 256;
constexpr int32_t kRampStep = 4;  // pattern shift per frame, in pixels
constexpr int32_t kBarWidth = 16;
constexpr int32_t kBarStep = 8;

}  // namespace

FrameSource::FrameSource(const std::optional<std::filesystem::path>& folder, PatternFormat pattern,
                         const SkipReport& skipped)
    : format_(std::move(pattern)) {
    std::vector<std::filesystem::path> names;
    std::error_code error;
    // An absent folder or a path that is not a directory leaves names empty, so the pattern is
    // used.
    if (folder && std::filesystem::is_directory(*folder, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
            if (entry.is_regular_file(error) && isImageFileName(entry.path())) {
                names.push_back(entry.path());
            }
        }
        // Sorting by path gives the name order of delivery, since directory iteration order is
        // unspecified.
        std::sort(names.begin(), names.end());
    }
    std::string firstFailure;
    for (const auto& name : names) {
        try {
            files_.push_back(loadImageFile(name));
        } catch (const std::exception& e) {
            if (firstFailure.empty()) {
                firstFailure = e.what();
            }
            if (skipped) {
                skipped(e.what());
            }
        }
    }
    // Only a folder whose image files all fail is an error; an empty or absent folder falls
    // through to the pattern.
    if (!names.empty() && files_.empty()) {
        throw zrbBase::runtime_error("no readable image in " + folder->string() + " (" +
                                     firstFailure + ")");
    }
    if (!files_.empty()) {
        return;
    }

    // Mono16 switches to 16-bit samples and RGB8 to three planes; Mono8 keeps the defaults of one
    // 8-bit plane.
    if (format_.pixelFormat == L"Mono16") {
        dataType_ = ZRCIMG_DT_UINT16;
    } else if (format_.pixelFormat == L"RGB8") {
        planes_ = 3;
    } else if (format_.pixelFormat != L"Mono8") {
        throw zrbBase::invalid_argument("unsupported pixel format for the test pattern");
    }
    Image::storageSize(format_.width, format_.height, planes_, dataType_);
    // Each row of the pattern is a window into a ramp, so a frame is a few
    // row copies: value(x, y) = (x + y + shift) mod 256, per plane offset.
    const int32_t sample = bytesPerSample(dataType_);
    for (int32_t p = 0; p < planes_; ++p) {
        // Each ramp holds width + 256 samples, so any row offset from 0 to 255 still leaves width
        // samples after it.
        std::vector<std::byte> ramp(static_cast<std::size_t>(format_.width + kRampPeriod) *
                                    static_cast<std::size_t>(sample));
        for (int32_t i = 0; i < format_.width + kRampPeriod; ++i) {
            const uint32_t value = static_cast<uint32_t>(i + p * 85) % kRampPeriod;
            if (sample == 1) {
                ramp[i] = static_cast<std::byte>(value);
            } else {
                // A 16-bit sample repeats the 8-bit value in both bytes, e.g. 0x12 becomes 0x1212,
                // so the ramp spans the full 16-bit range.
                const auto wideValue = static_cast<uint16_t>(value << 8 | value);
                std::memcpy(ramp.data() + 2 * i, &wideValue, 2);
            }
        }
        ramps_.push_back(std::move(ramp));
    }
}

std::unique_ptr<Image> FrameSource::produce(uint64_t frame) const {
    if (!files_.empty()) {
        // With 3 files, frame 5 gives the file at index 2; copying leaves the loaded image
        // untouched for later cycles.
        return files_[frame % files_.size()]->copy();
    }
    return pattern(frame);
}

std::unique_ptr<Image> FrameSource::pattern(uint64_t frame) const {
    auto image = Image::create(format_.width, format_.height, planes_, dataType_,
                               ZRCIMG_LAYOUT_PLANAR, false);
    const auto sample = static_cast<std::size_t>(bytesPerSample(dataType_));
    const auto rowBytes = static_cast<std::size_t>(format_.width) * sample;
    // E.g. frame 70 at width 640: shift = 280 mod 256 = 24, and the bar covers columns 560 to 575.
    const auto shift = static_cast<int32_t>((frame * kRampStep) % kRampPeriod);
    const int32_t barLeft = static_cast<int32_t>((frame * kBarStep) % format_.width);
    // Near the right edge the bar is clipped to the frame, e.g. barLeft 632 leaves an 8-pixel bar.
    const int32_t barRight = std::min(format_.width, barLeft + kBarWidth);
    for (int32_t p = 0; p < planes_; ++p) {
        const zrbBase::PlaneAccess& plane = image->plane(p);
        for (int32_t y = 0; y < format_.height; ++y) {
            std::byte* row = plane.at(0, y);
            // Row y starts at ramp index (y + shift) mod 256, so the ramp runs diagonally and
            // slides by 4 samples per frame.
            const auto offset = static_cast<std::size_t>((y + shift) % kRampPeriod) * sample;
            std::memcpy(row, ramps_[p].data() + offset, rowBytes);
            // A bright bar that moves to the right frame by frame.
            std::memset(row + barLeft * sample, 0xFF,
                        static_cast<std::size_t>(barRight - barLeft) * sample);
        }
    }
    return image;
}

}  // namespace Contracts::Kit
