// The one translation unit holding stb_image's implementation.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
// JPEG files go to libjpeg-turbo (jpeg_file.h).
#define STBI_NO_JPEG
#define STBI_NO_PIC
// The decoder refuses sides beyond a mock camera image's before it
// allocates anything.
#include "mock_config.h"
#define STBI_MAX_DIMENSIONS Contracts::Kit::kMaxImageSide
// Should the decoder read parts of its allocations that a damaged file
// never had it write, zeroed memory makes that read harmless and the result
// repeatable.
#include <cstdlib>
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#include <stb/stb_image.h>
