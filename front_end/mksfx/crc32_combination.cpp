#include "front_end/mksfx/crc32_combination.h"

#include "streams/crc32.h"

namespace sfx {

namespace {

// Format notes: a CRC-32 is the remainder of the message polynomial, times
// x^32, modulo the generator P, with the register's start and complement
// folded in.  Feeding n more bytes multiplies the register by x^(8n) mod
// P; the start and complement terms of the two blocks cancel but for the
// second's, so crc(A B) = crc(A) x^(8 |B|) + crc(B) mod P.  Values are
// reflected: bit 31 holds the coefficient of x^0, bit 0 that of x^31.
constexpr std::uint32_t kOne = 1u << 31;  // the polynomial 1

// a * b mod P.
std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t term = kOne; term != 0; term >>= 1) {
        if (a & term) product ^= b;
        b = b & 1 ? (b >> 1) ^ algorithm::Crc32::kPolynomial : b >> 1;  // b * x
    }
    return product;
}

// x^(8 n) mod P, by squaring: x^8, x^16, x^32, ... for the bits of n.
std::uint32_t shiftOf(std::uint64_t bytes) {
    std::uint32_t power = kOne >> 8;  // x^8
    std::uint32_t result = kOne;
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1) result = multiply(result, power);
        power = multiply(power, power);
    }
    return result;
}

}  // namespace

std::uint32_t combinedCrc32(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    return multiply(shiftOf(secondLength), first) ^ second;
}

}  // namespace sfx
