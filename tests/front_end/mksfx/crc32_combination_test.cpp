// The CRC-32 of blocks end to end from theirs.
#include "front_end/mksfx/crc32_combination.h"

#include "streams/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::uint32_t crcOf(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    return ~algorithm::Crc32::update(algorithm::Crc32::kZipInitial, bytes.data() + from, to - from);
}

TEST(Crc32Combination, EqualsTheCrcOfTheWholeAtEverySplit) {
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 3));
    const std::uint32_t whole = crcOf(bytes, 0, bytes.size());
    for (std::size_t split : {0, 1, 2, 7, 8, 9, 64, 1000, 2999, 3000}) {
        EXPECT_EQ(sfx::combinedCrc32(crcOf(bytes, 0, split), crcOf(bytes, split, bytes.size()), bytes.size() - split),
                  whole)
            << "split at " << split;
    }
}

// Zero bytes leave the register of a CRC-32 of zeros to grow by a known
// shift: 2^32 + 5 zeros split anywhere give the same as one run.
TEST(Crc32Combination, HoldsForLengthsBeyond32Bits) {
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    const std::uint32_t mebibyte = crcOf(zeros, 0, zeros.size());
    std::uint32_t run = 0;
    for (int i = 0; i < 4096; ++i) run = sfx::combinedCrc32(run, mebibyte, zeros.size());
    const std::uint32_t five = crcOf(zeros, 0, 5);
    const std::uint32_t viaLong = sfx::combinedCrc32(five, run, 4096ull << 20);
    const std::uint32_t viaShort = sfx::combinedCrc32(run, five, 5);
    EXPECT_EQ(viaLong, viaShort);
}

}  // namespace
