// Image files as the mock camera decodes them. A file either fails with the
// loader's error or gives an image whose size, plane count and sample width
// agree with what the decoder reports for the same bytes.
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>

#include "frame_source.h"
#include "fuzz_check.h"
#include "jpeg_file.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"
#include "zrbBase/exception.h"

namespace {

// Inputs claiming more than a megapixel only cost time: their decoding runs
// the same code as small pictures, and the loader's size limit is covered by
// the unit tests.
bool claimsLargePicture(const uint8_t* data, size_t size) {
    return Contracts::Kit::claimedPixels(data, static_cast<int>(size)) > (int64_t{1} << 20);
}

struct Reported {
    int width = 0;
    int height = 0;
    int planes = 0;
    bool wide = false;
};

// What the decoder reports for the bytes from their header alone.
Reported reportedFor(const uint8_t* data, size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    if (Contracts::Kit::looksLikeJpeg(bytes)) {
        const auto jpeg = Contracts::Kit::jpegHeader(bytes);
        FUZZ_CHECK(jpeg.has_value());
        return {jpeg->width, jpeg->height, jpeg->channels, false};
    }
    Reported r;
    int channels = 0;
    const int length = static_cast<int>(size);
    FUZZ_CHECK(stbi_info_from_memory(data, length, &r.width, &r.height, &channels) == 1);
    // A top-down bitmap's height is reported negative.
    r.height = std::abs(r.height);
    r.planes = channels == 2 ? 1 : channels;
    r.wide = stbi_is_16_bit_from_memory(data, length) != 0;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input is written, so the folder lies in memory where there is such storage.
    static const TestSupport::ScratchFolder scratch("fuzz_image_file",
                                                    TestSupport::ScratchFolder::Storage::Memory);
    if (claimsLargePicture(data, size)) {
        return 0;
    }
    const std::filesystem::path file = scratch / "image";
    TestSupport::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<Contracts::Kit::Image> image;
    try {
        image = Contracts::Kit::loadImageFile(file);
    } catch (const zrbBase::exception&) {
        return 0;
    }
    FUZZ_CHECK(image != nullptr);
    const Reported reported = reportedFor(data, size);
    FUZZ_CHECK(image->width() == reported.width && image->height() == reported.height);
    FUZZ_CHECK(image->planes() == reported.planes);
    FUZZ_CHECK(image->dataType() == (reported.wide ? ZRCIMG_DT_UINT16 : ZRCIMG_DT_UINT8));
    FUZZ_CHECK(image->layout() == ZRCIMG_LAYOUT_INTERLEAVED);
    return 0;
}
