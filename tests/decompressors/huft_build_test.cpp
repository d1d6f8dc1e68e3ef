/*
 * Turns lists of code lengths into tables with huft_build and checks them in two ways. For whole
 * code sets, a stream is written from codes computed apart from the tables and then decoded
 * through them. For small sets, the tests look at single entries, the adjusted lookup width, or
 * the exception thrown for over-subscribed lengths. The build helper pairs the tables with the
 * width that belongs to them.
 */
#include "decompressors/huft_build.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.h"
#include "tests/decompressors/inflate_support.h"

namespace {

using algorithm::zip::BitReader;
using algorithm::zip::HuftEntry;
using algorithm::zip::HuftTables;
using inflate_test::BitWriter;
using inflate_test::randomCompleteLengths;
using inflate_test::FragmentInput;

// lookupBits is the width after huft_build has adjusted it, and lookups must use it rather than
// the requested one: lengths {0, 1} requested with 7 bits give a table indexed by 1 bit.
struct Built {
    HuftTables tables;
    int lookupBits;
};

Built build(const std::vector<unsigned>& lengths, unsigned s, int lookupBits, const std::uint16_t* bases = nullptr,
            const std::uint8_t* extra = nullptr) {
    HuftEntry* table = nullptr;
    algorithm::zip::huft_build(lengths.data(), static_cast<unsigned>(lengths.size()), s, bases, extra, table,
                               lookupBits);
    return {HuftTables(table), lookupBits};
}

// Writes every symbol's code followed by a marker of 5 bits and checks
// that the tables decode each symbol and leave the marker in place.
void expectDecodesEverySymbol(const std::vector<unsigned>& lengths, int requestedBits) {
    // s equals the number of symbols, so none reaches the bases and extra arrays, which are null
    // here. Symbols from 256 up are then expected as end-of-block leaves.
    Built built = build(lengths, static_cast<unsigned>(lengths.size()), requestedBits);
    ASSERT_NE(built.tables, nullptr);
    std::vector<std::uint32_t> codes = inflate_test::canonicalCodes(lengths);
    BitWriter writer;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] == 0) continue;
        writer.code(codes[symbol], lengths[symbol]);
        // The marker 10101 exposes a wrong code width: after one bit too many the next five bits
        // read as 10 or 26, after one too few as 10 or 11, not as 21.
        writer.bits(0x15, 5);
    }
    FragmentInput input(writer.finish(), 3);
    BitReader bits(&input, BitReader::EndPolicy::kSupplyZeros);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] == 0) continue;
        HuftEntry leaf = inflate_test::decodeSymbol(bits, built.tables.get(), built.lookupBits);
        ASSERT_EQ(leaf.v.n, symbol) << "symbol " << symbol;
        ASSERT_EQ(leaf.e, symbol < 256 ? HuftEntry::kLiteral : HuftEntry::kEndOfBlock);
        ASSERT_EQ(bits.getBits(5), 0x15) << "after symbol " << symbol;
    }
    EXPECT_FALSE(bits.pastEnd());
}

std::vector<unsigned> fixedLiteralLengths() {
    std::vector<unsigned> lengths(288);
    // The code is complete: in units of 1/512, 144 * 2 + 112 * 1 + 24 * 4 + 8 * 2 = 512.
    for (unsigned i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return lengths;
}

TEST(HuftBuild, AllLengthsZeroBuildNoTable) {
    std::vector<unsigned> lengths(30, 0);
    Built built = build(lengths, 0, 6);
    EXPECT_EQ(built.tables, nullptr);
    EXPECT_EQ(built.lookupBits, 0);
}

struct CodeSet {
    std::string name;
    std::vector<unsigned> lengths;
    int requestedBits;
};

class HuftBuildDecodes : public ::testing::TestWithParam<CodeSet> {};

TEST_P(HuftBuildDecodes, EverySymbol) { expectDecodesEverySymbol(GetParam().lengths, GetParam().requestedBits); }

// Codes longer than the lookup width have to go through sub-tables, as the 9-bit codes do with 7
// bits requested. IncompleteWithGaps fills 1/8 + 1/4 + 1/16 + 1/16, half of the code space, and
// must still build.
INSTANTIATE_TEST_SUITE_P(
    CodeSets, HuftBuildDecodes,
    ::testing::Values(CodeSet{"RfcExample", {3, 3, 3, 3, 3, 2, 4, 4}, 7},
                      CodeSet{"FixedLiteralsInSubTables", fixedLiteralLengths(), 7},
                      CodeSet{"FixedLiteralsOneLevel", fixedLiteralLengths(), 9},
                      CodeSet{"SingleLevelTiny", {1, 1}, 9},
                      CodeSet{"SixteenBitCodes", randomCompleteLengths(256, 16, 1), 9},
                      CodeSet{"DeepTreeLookupOne", randomCompleteLengths(64, 16, 2), 1},
                      CodeSet{"Random288", randomCompleteLengths(288, 15, 3), 9},
                      CodeSet{"Random19", randomCompleteLengths(19, 7, 4), 7},
                      CodeSet{"Random30", randomCompleteLengths(30, 15, 5), 6},
                      CodeSet{"IncompleteWithGaps", {0, 3, 0, 2, 4, 0, 4}, 7}),
    [](const ::testing::TestParamInfo<CodeSet>& info) { return info.param.name; });

TEST(HuftBuild, FillerCodesDecodeAsInvalid) {
    // Only symbol 1 has a code ("0"); the code "1" completes the space.
    Built built = build({0, 1}, 2, 7);
    ASSERT_EQ(built.lookupBits, 1);
    EXPECT_EQ(built.tables.get()[0].e, HuftEntry::kLiteral);
    EXPECT_EQ(built.tables.get()[0].v.n, 1);
    EXPECT_EQ(built.tables.get()[1].e, HuftEntry::kInvalid);
    EXPECT_EQ(built.tables.get()[1].b, 1);
}

TEST(HuftBuild, LookupBitsAreClampedToTheLengths) {
    // A request below the shortest length rises to it (1 to 3), one above the longest falls to it
    // (9 to 4), and one within the range stays (7 in 7..9).
    EXPECT_EQ(build({3, 3, 3, 3, 3, 3, 3, 3}, 8, 1).lookupBits, 3);
    EXPECT_EQ(build({1, 2, 3, 4, 4}, 5, 9).lookupBits, 4);
    EXPECT_EQ(build(fixedLiteralLengths(), 288, 7).lookupBits, 7);
}

TEST(HuftBuild, SymbolsFromSOnTakeBasesAndExtraBits) {
    const std::uint16_t bases[] = {100, 200, 300};
    const std::uint8_t extra[] = {0, 5, 99};
    // With s = 1, symbol 1 takes index 0 of both arrays, symbol 2 index 1 and symbol 3 index 2.
    // The first bit of a code is the lowest bit of the index, so symbol 1 with code 01 sits in
    // table[2].
    Built built = build({2, 2, 2, 2}, 1, 2, bases, extra);
    ASSERT_EQ(built.lookupBits, 2);
    // Canonical codes 00, 01, 10, 11 for symbols 0..3, indexed bit-reversed.
    const HuftEntry* table = built.tables.get();
    EXPECT_EQ(table[0].e, HuftEntry::kLiteral);
    EXPECT_EQ(table[2].e, 0);
    EXPECT_EQ(table[2].v.n, 100);
    EXPECT_EQ(table[1].e, 5);
    EXPECT_EQ(table[1].v.n, 200);
    EXPECT_EQ(table[3].e, 99);
}

struct BadLengths {
    std::string name;
    std::vector<unsigned> lengths;
    std::string message;
};

class HuftBuildRejects : public ::testing::TestWithParam<BadLengths> {};

TEST_P(HuftBuildRejects, OverSubscribedCodes) {
    try {
        build(GetParam().lengths, static_cast<unsigned>(GetParam().lengths.size()), 7);
        FAIL() << "no exception";
    } catch (const algorithm::Exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
        EXPECT_EQ(e.module(), "algorithm");
    }
}

// The text depends on where the code space runs out: {1, 1, 1, 2} has three 1-bit codes for two
// places before the longest length is reached, while {1, 1, 1} overruns at its longest length.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HuftBuildRejects,
    ::testing::Values(BadLengths{"BelowTheLongest", {1, 1, 1, 2}, "algorithm::zip::huft_build(): bad input, more codes than bits"},
                      BadLengths{"AtTheLongest", {1, 1, 1}, "algorithm::zip::huft_build(): short input"},
                      BadLengths{"AllOneLength", {2, 2, 2, 2, 2}, "algorithm::zip::huft_build(): short input"}),
    [](const ::testing::TestParamInfo<BadLengths>& info) { return info.param.name; });

}  // namespace
