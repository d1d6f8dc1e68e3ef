// Test support: builds bit streams least significant bit first, the order
// in which the Zip methods' bit readers take them, for hand-made inputs.
#pragma once

#include <cstdint>
#include <vector>

namespace test::legacy {

class BitWriter {
public:
    // The low n bits of value, lowest first.
    BitWriter& put(std::uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) putBit((value >> i) & 1);
        return *this;
    }
    // A code of n bits sent from its most significant bit on, as canonical
    // prefix codes are; inverted, as the trees of imploded data send them.
    BitWriter& putInvertedCode(std::uint32_t code, unsigned n) {
        for (unsigned i = n; i-- > 0;) putBit(((code >> i) & 1) ^ 1);
        return *this;
    }
    BitWriter& putBytes(const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes) put(b, 8);
        return *this;
    }
    // The bytes so far, the last one padded with zero bits.
    std::vector<std::uint8_t> bytes() const { return bytes_; }
    std::uint64_t bitCount() const { return bits_; }

private:
    void putBit(std::uint32_t bit) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << (bits_ % 8)));
        ++bits_;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

}  // namespace test::legacy
