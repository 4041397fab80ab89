// A guard for the image decoder: it sizes its PNG data buffer from the
// lengths the chunks claim, before it reads them.
#pragma once

#include <cstddef>
#include <span>

namespace Contracts::Kit {

// False when a chunk of a PNG file, up to its end chunk, claims more bytes
// than the file has left: the decoder would allocate for it (up to
// gigabytes for a few bytes) and then fail. Other bytes pass.
bool pngChunksFit(std::span<const std::byte> bytes);

}  // namespace Contracts::Kit
