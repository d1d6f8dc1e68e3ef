/*
 * Builds a CRC's own table once, then runs bytes through it, the register carrying over from call
 * to call.
 */
#include "streams/crc.h"

namespace algorithm {

Crc::Crc(std::uint32_t polynomial, std::uint32_t initial)
    : Checksum(initial), polynomial_(polynomial), owned_(new std::uint32_t[256]) {
    for (std::uint32_t i = 0; i < 256; ++i) owned_[i] = tableEntry(polynomial, i);
    table_ = owned_.get();
}

void Crc::update(const std::uint8_t* data, std::uint32_t length) {
    // Bytes at data may alias value_, so a local register spares a store per byte.
    std::uint32_t value = value_;
    for (std::uint32_t i = 0; i < length; ++i) value = (value >> 8) ^ table_[(value ^ data[i]) & 0xFF];
    value_ = value;
}

}  // namespace algorithm
