// algorithm::Crc: a table-driven CRC over a reflected polynomial.
//
// Format notes: in the reflected form the register shifts right and the
// lowest bit is the coefficient of the highest power, so one byte is taken
// in as value = (value >> 8) ^ table[(value ^ byte) & 0xFF], where
// table[i] is i run through eight shift steps with the polynomial XORed in
// after each step that shifted out a 1.  Start and final complement are
// the user's business (Zip starts at 0xFFFFFFFF and complements the end).
#pragma once

#include <cstdint>
#include <memory>

#include "streams/checksum.h"

namespace algorithm {

class Crc : public Checksum {
public:
    // Builds the table of the polynomial (reflected form).
    Crc(std::uint32_t polynomial, std::uint32_t initial);

    void update(const std::uint8_t* data, std::uint32_t length) override;
    void update(std::uint8_t byte) override {
        value_ = (value_ >> 8) ^ table_[(value_ ^ byte) & 0xFF];
    }

    std::uint32_t polynomial() const { return polynomial_; }

    // Entry i of the table of polynomial.
    static constexpr std::uint32_t tableEntry(std::uint32_t polynomial, std::uint32_t i) {
        for (int bit = 0; bit < 8; ++bit) i = (i & 1) ? (i >> 1) ^ polynomial : i >> 1;
        return i;
    }

protected:
    // For a CRC whose table is held elsewhere for the whole program.
    Crc(std::uint32_t polynomial, std::uint32_t initial, const std::uint32_t* sharedTable)
        : Checksum(initial), polynomial_(polynomial), table_(sharedTable) {}

private:
    std::uint32_t polynomial_;                 // reflected form
    std::unique_ptr<std::uint32_t[]> owned_;   // this CRC's own table, when it built one
    const std::uint32_t* table_;               // 256 entries: owned_ or a shared table
};

}  // namespace algorithm
