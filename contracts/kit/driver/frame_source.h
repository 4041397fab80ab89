// Where a mock stream's images come from: the image files of a folder,
// decoded once per start and delivered in name order, cycling; or a moving
// test pattern when there are none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "image_source.h"

namespace Contracts::Kit {

struct PatternFormat {
    int32_t width = 640;
    int32_t height = 480;
    std::wstring pixelFormat = L"Mono8";  // Mono8, Mono16 or RGB8
};

class FrameSource final : public ImageSource {
public:
    using SkipReport = std::function<void(const std::string&)>;

    // Loads the folder's image files. Files that cannot be decoded are
    // reported and skipped; when the folder has image files but none can be
    // decoded, throws naming the first failure. Without files the pattern is
    // used.
    FrameSource(const std::optional<std::filesystem::path>& folder, PatternFormat pattern,
                const SkipReport& skipped);

    bool usesPattern() const { return files_.empty(); }
    std::size_t fileCount() const { return files_.size(); }

    // The image of frame n: a fresh copy the receiver owns.
    std::unique_ptr<Image> produce(uint64_t frame) const;

    bool paced() const override { return true; }
    std::unique_ptr<Image> next(uint64_t frame) override { return produce(frame); }

private:
    std::unique_ptr<Image> pattern(uint64_t frame) const;

    std::vector<std::unique_ptr<Image>> files_;
    PatternFormat format_;
    int32_t planes_ = 1;
    uint32_t dataType_ = ZRCIMG_DT_UINT8;
    std::vector<std::vector<std::byte>> ramps_;  // one per plane
};

// Decodes one image file (PNG, BMP, PGM/PPM, JPEG, TGA, GIF): 8- or 16-bit
// samples, one plane per channel (a grey image's alpha is dropped),
// interleaved. Throws with the decoder's reason.
std::unique_ptr<Image> loadImageFile(const std::filesystem::path& file);

// Width times height as a file's header claims them (0 when the decoder does
// not know the format), read without decoding.
int64_t claimedPixels(const unsigned char* data, int length);

// Whether a file name has one of the extensions above.
bool isImageFileName(const std::filesystem::path& file);

}  // namespace Contracts::Kit
