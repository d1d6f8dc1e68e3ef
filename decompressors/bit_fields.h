// Bit fields that must be in the data: the reduced and imploded formats
// carry no end marker the decoder could stop at inside a field, so running
// out of input in the middle of one is a fault of the data.
#pragma once

#include <cstdint>

#include "decompressors/bit_reader.h"
#include "engine/exceptions.h"

namespace algorithm::zip {

[[noreturn]] inline void endOfData(const char* module) {
    throw algorithm::Exception("unexpected end of compressed data", module);
}

// The next n-bit field; the end of the data is never taken as a value.
inline std::uint32_t take(BitReader& bits, unsigned n, const char* module) {
    const std::int32_t value = bits.getBits(n);
    if (value < 0) endOfData(module);
    return static_cast<std::uint32_t>(value);
}

}  // namespace algorithm::zip
