// The bytes of one sample of a plane, read as its data type says: the one
// decoding behind the hover readout and the display conversion.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ZRCImg.h"

namespace Zrb::UI {

class SampleDecoder {
public:
    explicit SampleDecoder(uint32_t dataType);

    // Bytes of one sample.
    uint32_t Bytes() const { return bytes_; }

    // The sample's number: integers of 1, 2, 4 or 8 bytes (signed when the
    // data type says so), floats of 4 or 8 bytes; not-a-number for any other
    // sample size.
    double Value(const std::byte* sample) const;

    // The sample for display: the top 8 bits of an integer, a float clamped
    // to 0..255 (not-a-number and other float sizes give 0).
    uint8_t DisplayByte(const std::byte* sample) const;

private:
    uint32_t bytes_ = 1;
    uint32_t shift_ = 0;
    bool isFloat_ = false;
    bool isSigned_ = false;
};

// Inline: the display conversion calls it for every sample it cannot copy.

namespace Detail {

template <class Sample>
inline double read(const std::byte* address) {
    Sample sample;
    std::memcpy(&sample, address, sizeof sample);
    return static_cast<double>(sample);
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

inline double floatSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 4:
            return read<float>(address);
        case 8:
            return read<double>(address);
        default:
            return kNoValue;
    }
}

inline double signedSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 1:
            return read<int8_t>(address);
        case 2:
            return read<int16_t>(address);
        case 4:
            return read<int32_t>(address);
        case 8:
            return read<int64_t>(address);
        default:
            return kNoValue;
    }
}

inline double unsignedSample(const std::byte* address, uint32_t bytes) {
    switch (bytes) {
        case 1:
            return read<uint8_t>(address);
        case 2:
            return read<uint16_t>(address);
        case 4:
            return read<uint32_t>(address);
        case 8:
            return read<uint64_t>(address);
        default:
            return kNoValue;
    }
}

}  // namespace Detail

inline SampleDecoder::SampleDecoder(uint32_t dataType) {
    const uint32_t bits = dataType & ZRCIMG_DT_BITS_MASK;
    bytes_ = (bits + 7) / 8;
    // The top 8 bits of a wider integer sample; a narrow one as it is.
    shift_ = bits > 8 ? bits - 8 : 0;
    isFloat_ = (dataType & ZRCIMG_DT_FLOAT) != 0;
    isSigned_ = (dataType & ZRCIMG_DT_SIGNED) != 0;
}

inline double SampleDecoder::Value(const std::byte* sample) const {
    if (isFloat_) {
        return Detail::floatSample(sample, bytes_);
    }
    return isSigned_ ? Detail::signedSample(sample, bytes_)
                     : Detail::unsignedSample(sample, bytes_);
}

inline uint8_t SampleDecoder::DisplayByte(const std::byte* sample) const {
    if (bytes_ == 1) {
        return static_cast<uint8_t>(*sample);
    }
    if (isFloat_) {
        const double value = Detail::floatSample(sample, bytes_);
        return std::isnan(value) ? 0 : static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    uint64_t raw = 0;
    std::memcpy(&raw, sample, std::min<std::size_t>(bytes_, sizeof raw));  // little-endian
    return static_cast<uint8_t>(raw >> shift_);
}

}  // namespace Zrb::UI
