// A guard for the image decoder: it writes a JPEG Huffman table that lists
// more than 256 codes past the table's arrays.
#pragma once

#include <cstddef>
#include <span>

namespace zrkit {

// False when the decoder, reading these bytes, would meet a Huffman table
// with more than 256 codes. The segments are walked the way the decoder
// walks them, its tolerance for padding and the places where it may resume
// after entropy-coded data included, so every table it could read is
// checked. Bytes that are no JPEG, or that the decoder refuses before any
// such table, pass.
bool jpegHuffmanTablesFit(std::span<const std::byte> bytes);

}  // namespace zrkit
