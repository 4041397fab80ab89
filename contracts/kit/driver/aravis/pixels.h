// A camera buffer's payload as a kit image: Mono8 and 8-bit Bayer (raw
// samples) as one 8-bit plane; Mono10 to Mono16, and the packed Mono10p,
// Mono12p, Mono10Packed and Mono12Packed unpacked, as one 16-bit plane;
// RGB8 and BGR8 as three 8-bit planes R, G, B. Other formats are refused.
#pragma once

#include <arv.h>

#include <cstddef>
#include <memory>
#include <string>

#include "image.h"

namespace Contracts::Kit::Aravis {

bool isSupportedPixelFormat(ArvPixelFormat format);

// The formats above, for messages.
const char* supportedPixelFormats();

// A format's code as text ("0x010c0047"), for messages about formats
// without a name.
std::string pixelFormatCode(ArvPixelFormat format);

// The image of a complete buffer. Throws for an unsupported format or a
// payload shorter than its geometry.
std::unique_ptr<Image> imageOfBuffer(ArvBuffer* buffer);

// The same from the payload and its geometry; paddingX: bytes after each
// row.
std::unique_ptr<Image> imageOfPayload(const std::byte* data, std::size_t size,
                                      ArvPixelFormat format, int32_t width, int32_t height,
                                      int32_t paddingX);

}  // namespace Contracts::Kit::Aravis
