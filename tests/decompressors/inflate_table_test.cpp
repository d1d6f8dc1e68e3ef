#include "decompressors/inflate_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decompressors/huft_build.h"
#include "engine/exceptions.h"
#include "tests/decompressors/inflate_support.h"

namespace {

using algorithm::zip::InflateEntry;
using inflate_test::randomCompleteLengths;

// The tables of the literal/length code: 11 root bits, up to 288 codes.
using Table = algorithm::zip::InflateTable<11, 288, 15>;

// Lengths 3.. with one extra bit each, for the symbols from 257 on.
constexpr std::uint16_t kBases[31] = {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33,
                                      35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63};
constexpr std::uint8_t kExtra[31] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, algorithm::zip::HuftEntry::kInvalid};

// The entry that the bits of value (low bit first) lead to, through a link
// where there is one, and how many bits it takes in all.
struct Decoded {
    std::uint32_t entry;
    unsigned bits;
};

Decoded lookup(const Table& table, std::uint32_t value) {
    std::uint32_t entry = table.entries()[value & Table::kRootMask];
    unsigned bits = 0;
    if (entry & InflateEntry::kLink) {
        bits = Table::kRootBits;
        const std::uint32_t index = (value >> Table::kRootBits) & ((1u << InflateEntry::codeLength(entry)) - 1);
        entry = table.entries()[InflateEntry::value(entry) + index];
    }
    return {entry, bits + InflateEntry::codeLength(entry)};
}

// Reverses the low n bits: canonical codes are written first bit highest.
std::uint32_t reversed(std::uint32_t code, unsigned n) {
    std::uint32_t result = 0;
    for (unsigned i = 0; i < n; ++i) result |= ((code >> i) & 1u) << (n - 1 - i);
    return result;
}

// An incomplete code of n symbols with random lengths from shortest to
// longest: many sub-tables, each with few codes.
std::vector<unsigned> randomLengths(unsigned n, unsigned shortest, unsigned longest, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> lengths(n);
    for (unsigned& length : lengths) length = shortest + random() % (longest - shortest + 1);
    return lengths;
}

struct Code {
    std::string name;
    std::vector<unsigned> lengths;
};

class InflateTableCodes : public ::testing::TestWithParam<Code> {};

// Every symbol's code, followed by any bits, decodes to that symbol with
// its own length; literals, the end of block, bases with their extra bits
// and meaningless symbols each as such.
TEST_P(InflateTableCodes, DecodeEverySymbol) {
    const std::vector<unsigned>& lengths = GetParam().lengths;
    auto table = std::make_unique<Table>();
    ASSERT_TRUE(table->build(lengths.data(), static_cast<unsigned>(lengths.size()), 257, kBases, kExtra));
    const std::vector<std::uint32_t> codes = inflate_test::canonicalCodes(lengths);
    std::mt19937 random(7);
    for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] == 0) continue;
        const std::uint32_t value = reversed(codes[symbol], lengths[symbol]) | (random() << lengths[symbol]);
        const Decoded decoded = lookup(*table, value);
        if (symbol == 287) {
            EXPECT_EQ(decoded.entry, InflateEntry::kInvalid);
            continue;
        }
        ASSERT_EQ(decoded.bits, lengths[symbol]) << symbol;
        if (symbol < 256) {
            EXPECT_TRUE(decoded.entry & InflateEntry::kLiteral) << symbol;
            EXPECT_EQ(InflateEntry::literalOf(decoded.entry), symbol);
        } else if (symbol == 256) {
            EXPECT_TRUE(decoded.entry & InflateEntry::kEndOfBlock);
        } else {
            EXPECT_TRUE(decoded.entry & InflateEntry::kBase) << symbol;
            EXPECT_EQ(InflateEntry::value(decoded.entry), kBases[symbol - 257]);
            EXPECT_EQ(InflateEntry::taken(decoded.entry) - InflateEntry::codeLength(decoded.entry), 1u);
        }
    }
}

std::vector<unsigned> withLengths(std::vector<std::pair<unsigned, unsigned>> runs) {
    std::vector<unsigned> lengths;
    for (auto [count, length] : runs) lengths.insert(lengths.end(), count, length);
    return lengths;
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, InflateTableCodes,
    ::testing::Values(
        // The fixed literal/length code (RFC 1951 section 3.2.6).
        Code{"Fixed", withLengths({{144, 8}, {112, 9}, {24, 7}, {8, 8}})},
        // Codes up to 15 bits, several sub-tables deep and shallow.
        Code{"RandomComplete15", randomCompleteLengths(288, 15, 1)},
        Code{"RandomComplete13", randomCompleteLengths(288, 13, 2)},
        Code{"RandomComplete12", randomCompleteLengths(288, 12, 3)},
        Code{"RandomLong", randomLengths(288, 12, 15, 4)},
        // A code whose every length is beyond the root bits.
        Code{"AllBeyondTheRoot", withLengths({{256, 12}, {32, 13}})},
        // One code of each length down to the deepest Deflate allows.
        Code{"OneOfEachLength", withLengths({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9},
                                             {1, 10}, {1, 11}, {1, 12}, {1, 13}, {1, 14}, {2, 15}})}),
    [](const ::testing::TestParamInfo<Code>& info) { return info.param.name; });

// Unused code space of an incomplete code decodes as invalid, in the root
// and in a sub-table; no lengths at all give an all-invalid root.
TEST(InflateTable, UnusedCodeSpaceIsInvalid) {
    auto table = std::make_unique<Table>();
    // Symbol 0 has code 0 (1 bit), symbol 1 code 10 (2 bits), symbol 2 the
    // 13-bit code 1100000000000; everything from 1100000000001 on is unused.
    std::vector<unsigned> lengths{1, 2, 13};
    ASSERT_TRUE(table->build(lengths.data(), 3, 257, kBases, kExtra));
    EXPECT_EQ(lookup(*table, reversed(0b1100000000001, 13)).entry, InflateEntry::kInvalid);
    EXPECT_EQ(lookup(*table, reversed(0b111, 3)).entry, InflateEntry::kInvalid);
    EXPECT_EQ(InflateEntry::literalOf(lookup(*table, reversed(0b1100000000000, 13)).entry), 2u);

    std::vector<unsigned> none(30, 0);
    EXPECT_FALSE(table->build(none.data(), 30, 0, kBases, kExtra));
    for (std::uint32_t i = 0; i <= Table::kRootMask; ++i) ASSERT_EQ(table->entries()[i], InflateEntry::kInvalid) << i;
}

// Over-subscribed lengths fail as huft_build's do, with its texts.
TEST(InflateTable, OverSubscribedLengthsFailAsHuftBuild) {
    auto table = std::make_unique<Table>();
    const std::pair<std::vector<unsigned>, std::string> cases[] = {
        {{1, 1, 1, 2}, "algorithm::zip::huft_build(): bad input, more codes than bits"},
        {{1, 1, 1}, "algorithm::zip::huft_build(): short input"},
        {{2, 2, 2, 2, 2}, "algorithm::zip::huft_build(): short input"}};
    for (const auto& [lengths, message] : cases) {
        try {
            table->build(lengths.data(), static_cast<unsigned>(lengths.size()), 257);
            ADD_FAILURE() << message;
        } catch (const algorithm::Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

}  // namespace
