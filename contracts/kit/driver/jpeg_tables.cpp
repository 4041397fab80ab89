#include "jpeg_tables.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zrkit {

namespace {

constexpr int kNoMarker = 0xFF;
constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;
constexpr int kNumberOfLines = 0xDC;
constexpr int kRestartInterval = 0xDD;
constexpr int kQuantizationTables = 0xDB;
constexpr int kHuffmanTables = 0xC4;
constexpr int kComment = 0xFE;

enum class Verdict { Continue, Refused, Unsafe };

// Reads like the decoder: past the end every byte is 0.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    int byte() { return atEnd() ? 0 : std::to_integer<int>(bytes_[position_++]); }
    int word() {
        const int high = byte();
        return (high << 8) + byte();
    }
    void skip(long count) {
        if (count < 0) {
            position_ = bytes_.size();
        } else {
            position_ += std::min<std::size_t>(static_cast<std::size_t>(count),
                                               bytes_.size() - std::min(position_, bytes_.size()));
        }
    }
    // A marker: 0xFF, any fill bytes 0xFF, then the code; kNoMarker when
    // the next byte is no 0xFF.
    int marker() {
        if (pending_ != kNoMarker) {
            return std::exchange(pending_, kNoMarker);
        }
        int x = byte();
        if (x != 0xFF) {
            return kNoMarker;
        }
        while (x == 0xFF) {
            x = byte();
        }
        return x;
    }
    // Past entropy-coded data: the decoder stops reading it at the first
    // marker that is no restart, or earlier, and then looks for the next
    // 0xFF; either way it can resume at no marker before that one.
    void skipEntropyCodedData() {
        while (!atEnd()) {
            if (byte() != 0xFF) {
                continue;
            }
            int code = byte();
            while (code == 0xFF) {
                code = byte();
            }
            if (code != 0 && !(code >= 0xD0 && code <= 0xD7)) {
                pending_ = code;
                return;
            }
        }
    }

private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
    int pending_ = kNoMarker;
};

Verdict huffmanTables(Reader& in) {
    long length = in.word() - 2;
    while (length > 0) {
        const int q = in.byte();
        if ((q >> 4) > 1 || (q & 15) > 3) {
            return Verdict::Refused;
        }
        long codes = 0;
        for (int i = 0; i < 16; ++i) {
            codes += in.byte();
        }
        if (codes > 256) {
            return Verdict::Unsafe;
        }
        in.skip(codes);
        length -= 17 + codes;
    }
    return length == 0 ? Verdict::Continue : Verdict::Refused;
}

Verdict quantizationTables(Reader& in) {
    long length = in.word() - 2;
    while (length > 0) {
        const int q = in.byte();
        const int precision = q >> 4;
        if (precision > 1 || (q & 15) > 3) {
            return Verdict::Refused;
        }
        in.skip(precision == 0 ? 64 : 128);
        length -= precision == 0 ? 65 : 129;
    }
    return length == 0 ? Verdict::Continue : Verdict::Refused;
}

// One marker segment outside the frame header and the scans.
Verdict segment(Reader& in, int marker) {
    if (marker == kHuffmanTables) {
        return huffmanTables(in);
    }
    if (marker == kQuantizationTables) {
        return quantizationTables(in);
    }
    if (marker == kRestartInterval) {
        if (in.word() != 4) {
            return Verdict::Refused;
        }
        in.word();
        return Verdict::Continue;
    }
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == kComment) {
        const int length = in.word();
        if (length < 2) {
            return Verdict::Refused;
        }
        in.skip(length - 2);
        return Verdict::Continue;
    }
    return Verdict::Refused;
}

bool isStartOfFrame(int marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

}  // namespace

bool jpegHuffmanTablesFit(std::span<const std::byte> bytes) {
    Reader in(bytes);
    if (in.marker() != kStartOfImage) {
        return true;
    }
    // Header: segments up to the frame, with padding between them.
    int marker = in.marker();
    while (!isStartOfFrame(marker)) {
        const Verdict verdict = segment(in, marker);
        if (verdict != Verdict::Continue) {
            return verdict != Verdict::Unsafe;
        }
        marker = in.marker();
        while (marker == kNoMarker) {
            if (in.atEnd()) {
                return true;
            }
            marker = in.marker();
        }
    }
    // A frame header that the decoder accepts is as long as it says.
    const int frameLength = in.word();
    if (frameLength < 11) {
        return true;
    }
    in.skip(frameLength - 2);
    // Scans and the segments between them, up to the end of the image.
    for (marker = in.marker(); marker != kEndOfImage; marker = in.marker()) {
        if (marker == kStartOfScan) {
            in.skip(in.word() - 2);
            in.skipEntropyCodedData();
        } else if (marker == kNumberOfLines) {
            if (in.word() != 4) {
                return true;
            }
            in.word();
        } else {
            const Verdict verdict = segment(in, marker);
            if (verdict != Verdict::Continue) {
                return verdict != Verdict::Unsafe;
            }
        }
    }
    return true;
}

}  // namespace zrkit
