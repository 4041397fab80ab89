// The one translation unit holding stb_image's implementation.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#include <stb/stb_image.h>
