/*
 * Checks the bit reader against hand-made bytes and against a reference that picks single bits out
 * of the data. FragmentInput feeds the reader in pieces of a chosen size, so that refills fall at
 * different places in the same stream. The two end policies are set side by side: one adds zeros
 * to the held bits when the input ends, the other keeps just the real bits. pastEnd() is followed
 * throughout, since it tells whether missing data was asked for as real and not merely peeked at.
 */
#include "decompressors/bit_reader.h"

#include <gtest/gtest.h>

#include "tests/decompressors/inflate_support.h"

namespace {

using algorithm::zip::BitReader;
using inflate_test::Bytes;
using inflate_test::FragmentInput;

constexpr BitReader::EndPolicy kZeros = BitReader::EndPolicy::kSupplyZeros;
constexpr BitReader::EndPolicy kStop = BitReader::EndPolicy::kStop;

// Fragment sizes the input hands out per block read: one byte at a time,
// a few bytes, and everything asked for.
class BitReaderFragments : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BitReaderFragments, TakesLowBitsFirst) {
    FragmentInput input({0xB4, 0x01, 0xFF}, GetParam());
    BitReader bits(&input, kZeros);
    EXPECT_EQ(bits.getBits(3), 0x4);   // 10110100: low three bits 100
    EXPECT_EQ(bits.getBits(5), 0x16);  // then 10110
    EXPECT_EQ(bits.getBits(1), 1);
    EXPECT_EQ(bits.getBits(15), 0x7F80);  // seven zeros of 0x01, then 0xFF above them
    EXPECT_FALSE(bits.pastEnd());
}

TEST_P(BitReaderFragments, MatchesAReferenceOverManyBlocks) {
    Bytes data = inflate_test::sampleData(30000, 7);
    FragmentInput input(data, GetParam());
    BitReader bits(&input, kStop);
    std::size_t bit = 0;
    unsigned width = 1;
    // The widest request is 16 bits, so stopping 16 bits before the end keeps every request inside
    // real data.
    while (bit + 16 <= data.size() * 8) {
        std::uint32_t expected = 0;
        // Stream bit n is bit n % 8 of byte n / 8, and the first bit taken becomes the lowest of
        // the value.
        for (unsigned i = 0; i < width; ++i) expected |= ((data[(bit + i) / 8] >> ((bit + i) % 8)) & 1u) << i;
        // Widths divisible by three go through peek and drop, the others through getBits, so both
        // ways of taking bits must keep one common position.
        if (width % 3 == 0) {
            ASSERT_EQ(bits.peekBits(width), expected) << "at bit " << bit;
            ASSERT_TRUE(bits.dropBits(width));
        } else {
            ASSERT_EQ(bits.getBits(width), static_cast<std::int32_t>(expected)) << "at bit " << bit;
        }
        bit += width;
        width = width % 16 + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Fragments, BitReaderFragments, ::testing::Values(1u, 3u, 0u));

TEST(BitReader, NeedSucceedsOnHeldBits) {
    FragmentInput input({0xAB});
    BitReader bits(&input, kZeros);
    EXPECT_TRUE(bits.need(8));
    EXPECT_EQ(bits.bitCount(), 8u);
    EXPECT_EQ(bits.peekBits(1), 1u);
    EXPECT_TRUE(bits.dropBits(1));
    EXPECT_EQ(bits.peekBits(7), 0x55u);
}

TEST(BitReader, ZeroSupplyingReportsFailureButHoldsZeros) {
    FragmentInput input({0xAB});
    BitReader bits(&input, kZeros);
    // One byte cannot give 9 bits, so need fails, yet a zero byte now stands above 0xAB and 16
    // bits are held.
    EXPECT_FALSE(bits.need(9));
    EXPECT_EQ(bits.bitCount(), 16u);
    EXPECT_EQ(bits.peekBits(12), 0x0ABu);
    // Peeking past the end is not taking data that is not there.
    EXPECT_FALSE(bits.pastEnd());
    EXPECT_TRUE(bits.dropBits(8));
    EXPECT_FALSE(bits.pastEnd());
    // The supplied zeros are held now, so this succeeds; but it takes them.
    EXPECT_EQ(bits.getBits(4), 0);
    EXPECT_TRUE(bits.pastEnd());
}

TEST(BitReader, ZeroSupplyingGetBitsTakesNothingOnFailure) {
    FragmentInput input({0x0F});
    BitReader bits(&input, kZeros);
    EXPECT_EQ(bits.getBits(4), 0xF);
    // Four real bits are left and eight are asked for: the call fails, but a zero byte has been
    // added, which makes the 12 held bits below.
    EXPECT_EQ(bits.getBits(8), -1);
    EXPECT_TRUE(bits.pastEnd());
    EXPECT_EQ(bits.bitCount(), 12u);
    // These are the real upper four bits of 0x0F, still there because the failed call took
    // nothing.
    EXPECT_EQ(bits.getBits(4), 0);
}

TEST(BitReader, StoppingKeepsOnlyTheBitsItHad) {
    FragmentInput input({0xAB});
    BitReader bits(&input, kStop);
    EXPECT_FALSE(bits.need(9));
    EXPECT_EQ(bits.bitCount(), 8u);
    // A failed request must leave the 8 held bits in place, or the getBits(8) below could not
    // return 0xAB.
    EXPECT_EQ(bits.getBits(9), -1);
    EXPECT_EQ(bits.bitCount(), 8u);
    EXPECT_FALSE(bits.dropBits(9));
    EXPECT_EQ(bits.getBits(8), 0xAB);
    EXPECT_EQ(bits.getBits(1), -1);
    EXPECT_EQ(bits.bitCount(), 0u);
}

TEST(BitReader, AsksAnEndedInputNoMore) {
    FragmentInput input({});
    BitReader bits(&input, kStop);
    EXPECT_EQ(bits.getBits(3), -1);
    EXPECT_EQ(bits.getBits(3), -1);
    // The second call must not read again, so the reader has to remember that the input has ended.
    EXPECT_EQ(input.readsAfterEnd, 1u);
}

TEST(BitReader, PeekInvertedComplementsWithoutTaking) {
    FragmentInput input({0x05});
    BitReader bits(&input, kStop);
    // The low three bits of 0x05 are 101, inverted 010; all eight inverted give 0xFA.
    EXPECT_EQ(bits.peekInverted(3), 0x2);
    EXPECT_EQ(bits.peekInverted(8), 0xFA);
    EXPECT_EQ(bits.bitCount(), 8u);
    EXPECT_EQ(bits.peekInverted(9), -1);
    EXPECT_FALSE(bits.pastEnd());
}

TEST(BitReader, ReadsWholeBytesAfterAlignment) {
    FragmentInput input({0x81, 0x11, 0x22, 0x33, 0x44}, 1);
    BitReader bits(&input, kZeros);
    EXPECT_EQ(bits.getBits(3), 1);
    // Five bits of 0x81 remain; the remainder by 8 drops just these and keeps whole bytes that may
    // already be held.
    bits.dropBits(bits.bitCount() % 8);
    std::uint8_t out[6] = {};
    EXPECT_EQ(bits.readBytes(out, 3), 3u);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[2], 0x33);
    EXPECT_EQ(bits.getBits(8), 0x44);
    EXPECT_FALSE(bits.pastEnd());
    // Whole bytes are not made up from zeros, even under the zero-supplying policy: the count is
    // 0.
    EXPECT_EQ(bits.readBytes(out, 1), 0u);
    EXPECT_TRUE(bits.pastEnd());
}

// holdReal takes in real bytes only: at the input's end it reports the
// real bits left and supplies no zeros, so that a following read that
// needs more still finds the end (-1), as it would without it.
TEST_P(BitReaderFragments, HoldRealCountsRealBitsAndSuppliesNoZeros) {
    FragmentInput input({0xA5, 0x3C}, GetParam());
    BitReader bits(&input, kZeros);
    EXPECT_EQ(bits.holdReal(15), 16u);
    EXPECT_EQ(bits.getBits(5), 0x05);
    EXPECT_EQ(bits.holdReal(15), 11u);
    // The result is the number of bits held, not the number asked for.
    EXPECT_EQ(bits.holdReal(3), 11u);
    EXPECT_EQ(bits.peekBits(11), 0x3CA5u >> 5);
    EXPECT_FALSE(bits.pastEnd());
    EXPECT_EQ(bits.getBits(12), -1);
    EXPECT_TRUE(bits.pastEnd());
}

TEST(BitReader, LocalStateContinuesWhereTheReaderStands) {
    Bytes data = inflate_test::sampleData(64, 3);
    FragmentInput input(data);
    BitReader bits(&input, kStop);
    // Taking 3 bits first makes the local state start in the middle of a byte.
    ASSERT_EQ(bits.getBits(3), data[0] & 7);
    std::size_t bit = 3;
    {
        BitReader::Local fast(bits);
        ASSERT_TRUE(fast.canRefill());
        for (unsigned width : {5u, 13u, 16u, 1u, 9u}) {
            fast.refill();
            std::uint32_t expected = 0;
            for (unsigned i = 0; i < width; ++i) expected |= ((data[(bit + i) / 8] >> ((bit + i) % 8)) & 1u) << i;
            EXPECT_EQ(fast.peek(width), expected);
            fast.drop(width);
            bit += width;
        }
        // The reader must take over the local position here: 3 + 5 + 13 + 16 + 1 + 9 = 47.
        fast.commit();
    }
    // 47 bits taken; the reader goes on from bit 47.
    std::uint32_t expected = 0;
    for (unsigned i = 0; i < 16; ++i) expected |= ((data[(bit + i) / 8] >> ((bit + i) % 8)) & 1u) << i;
    EXPECT_EQ(bits.getBits(16), static_cast<std::int32_t>(expected));
    EXPECT_FALSE(bits.pastEnd());
}

}  // namespace
