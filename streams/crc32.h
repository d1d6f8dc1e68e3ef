// algorithm::Crc32: the CRC-32 of Zip (ISO 3309 / ITU-T V.42, reflected
// polynomial 0xEDB88320).
//
// Its table is built at compile time and held once for the whole program;
// the traditional Zip cipher steps its keys with the same table through
// step().  Block updates take eight bytes per round (slicing by eight);
// the result is the same as one table lookup per byte.
#pragma once

#include <cstdint>

#include "streams/crc.h"

namespace algorithm {

class Crc32 final : public Crc {
public:
    static constexpr std::uint32_t kPolynomial = 0xEDB88320;
    // Zip starts the register here and stores its complement.
    static constexpr std::uint32_t kZipInitial = 0xFFFFFFFF;

    explicit Crc32(std::uint32_t initial);

    void update(const std::uint8_t* data, std::uint32_t length) override;
    void update(std::uint8_t byte) override { value_ = step(value_, byte); }

    // The standard 256-entry table.
    static const std::uint32_t* standardTable();
    // One byte into a CRC-32 register: (value >> 8) ^ T[(value ^ byte) & 0xFF].
    static std::uint32_t step(std::uint32_t value, std::uint8_t byte) {
        return (value >> 8) ^ standardTable()[(value ^ byte) & 0xFF];
    }
    // The register after length bytes fed in from value.
    static std::uint32_t update(std::uint32_t value, const std::uint8_t* data, std::size_t length);
};

}  // namespace algorithm
