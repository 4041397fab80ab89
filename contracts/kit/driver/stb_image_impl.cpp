// The one translation unit holding stb_image's implementation.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
// A mock camera image is at most 16384 pixels wide and high; the decoder
// refuses larger sides before it allocates anything.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>
