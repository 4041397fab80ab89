// Image files through stb_image (Debian's libstb).
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "frame_source.h"

namespace zrkit {

namespace {

struct StbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

bool isImageFileName(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known :
         {".png", ".bmp", ".pgm", ".ppm", ".pnm", ".jpg", ".jpeg", ".tga", ".gif"}) {
        if (extension == known) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Image> loadImageFile(const std::filesystem::path& file) {
    const std::string path = file.string();
    int width = 0;
    int height = 0;
    int channels = 0;
    const bool wide = stbi_is_16_bit(path.c_str()) != 0;
    std::unique_ptr<void, StbFree> pixels(
        wide ? static_cast<void*>(stbi_load_16(path.c_str(), &width, &height, &channels, 0))
             : static_cast<void*>(stbi_load(path.c_str(), &width, &height, &channels, 0)));
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        throw zrbBase::runtime_error("cannot read image file " + path + ": " +
                                     (reason != nullptr ? reason : "unknown reason"));
    }
    if (channels < 1 || channels > 4) {
        throw zrbBase::runtime_error("cannot read image file " + path +
                                     ": unsupported channel count");
    }
    const int32_t planes = channels == 2 ? 1 : channels;
    const uint32_t type = wide ? ZRCIMG_DT_UINT16 : ZRCIMG_DT_UINT8;
    auto image = Image::create(width, height, planes, type, ZRCIMG_LAYOUT_INTERLEAVED, false);
    const std::ptrdiff_t sample = wide ? 2 : 1;
    for (int32_t p = 0; p < planes; ++p) {
        image->writePlane(p, static_cast<const std::byte*>(pixels.get()) + p * sample,
                          sample * channels, sample * channels * width);
    }
    return image;
}

}  // namespace zrkit
