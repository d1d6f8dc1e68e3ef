// algorithm::RandomGenerator: the 48-bit linear congruential generator of
// the POSIX drand48 family (multiplier 0x5DEECE66D, increment 11, modulus
// 2^48).  It fills the random bytes of encryption headers; it is no source
// of secrets, only of bytes that differ from header to header.
#pragma once

#include <cstdint>

namespace algorithm {

class RandomGenerator {
public:
    static constexpr std::uint64_t kMultiplier = 0x5DEECE66Dull;
    static constexpr std::uint64_t kIncrement = 11;
    static constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;

    // The state starts as the seed itself, unscrambled (cut to 48 bits).
    explicit RandomGenerator(std::uint64_t seed) : state_(seed & kMask) {}
    virtual ~RandomGenerator() = default;

    // Restarts from a seed given as two 32-bit halves, low half first; the
    // state becomes the seed XOR the multiplier.
    virtual void setSeed(std::uint32_t low, std::uint32_t high);
    // Advances the state and returns its top bits (1 to 32 of them).
    virtual std::uint32_t next(int bits);
    virtual std::uint32_t nextInt() { return next(32); }
    // Fills count bytes, four from each 32-bit value, low byte first.
    virtual void nextBytes(std::uint8_t* buffer, std::uint32_t count);

private:
    std::uint64_t state_;  // the generator's 48-bit state
};

}  // namespace algorithm
