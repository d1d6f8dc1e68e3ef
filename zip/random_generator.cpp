/*
 * Steps a 48-bit state once per draw and returns its top bits, so equal seeds and equal calls give
 * equal output.
 */
#include "zip/random_generator.h"

#include <cassert>

namespace algorithm {

void RandomGenerator::setSeed(std::uint32_t low, std::uint32_t high) {
    std::uint64_t seed = static_cast<std::uint64_t>(high) << 32 | low;
    state_ = (seed ^ kMultiplier) & kMask;
}

std::uint32_t RandomGenerator::next(int bits) {
    assert(bits >= 1 && bits <= 32);
    state_ = (state_ * kMultiplier + kIncrement) & kMask;
    return static_cast<std::uint32_t>(state_ >> (48 - bits));
}

void RandomGenerator::nextBytes(std::uint8_t* buffer, std::uint32_t count) {
    std::uint32_t i = 0;
    while (i < count) {
        std::uint32_t value = nextInt();
        // A count of 6 takes two draws and drops the upper two bytes of the second.
        for (int n = 0; n < 4 && i < count; ++n, value >>= 8) buffer[i++] = static_cast<std::uint8_t>(value);
    }
}

}  // namespace algorithm
