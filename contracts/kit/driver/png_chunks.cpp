/*
 * Checks each PNG chunk's claimed length against the bytes left, walking from just after the
 * signature until the IEND chunk or until fewer than 8 bytes remain.
 */
#include "png_chunks.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Contracts::Kit {

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t bigEndian(std::span<const std::byte> bytes) {
    uint32_t value = 0;
    for (const std::byte b : bytes.first(4)) {
        value = (value << 8) | std::to_integer<uint32_t>(b);
    }
    return value;
}

}  // namespace

bool pngChunksFit(std::span<const std::byte> bytes) {
    // Input that is too short or lacks the signature is not PNG and passes.
    if (bytes.size() < kSignature.size()) {
        return true;
    }
    for (std::size_t i = 0; i < kSignature.size(); ++i) {
        if (std::to_integer<unsigned char>(bytes[i]) != kSignature[i]) {
            return true;
        }
    }
    std::span<const std::byte> rest = bytes.subspan(kSignature.size());
    // Length and type, data, checksum.
    while (rest.size() >= 8) {
        const uint64_t length = bigEndian(rest);
        const bool end =
            std::to_integer<char>(rest[4]) == 'I' && std::to_integer<char>(rest[5]) == 'E' &&
            std::to_integer<char>(rest[6]) == 'N' && std::to_integer<char>(rest[7]) == 'D';
        // rest holds at least 8 bytes here, so the subtraction cannot wrap. For example, 20 bytes
        // left and a claimed length of 13 fail because 13 > 12. The test comes before the IEND
        // check, so an IEND chunk with a false length fails too.
        if (length > rest.size() - 8) {
            return false;
        }
        if (end) {
            return true;
        }
        rest = rest.subspan(8 + static_cast<std::size_t>(length));
        // The checksum may be cut short, and a short tail only ends the walk, so a file that stops
        // without IEND still passes.
        rest = rest.subspan(std::min<std::size_t>(4, rest.size()));
    }
    return true;
}

}  // namespace Contracts::Kit
