// The piece index block: its bytes, the blocks that are not read, and the
// check of an index against its entry's sizes.
#include "zip/piece_index_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zip/support/archive_builder.h"

namespace {

using format::zip::Piece;
using test::le16;
using test::le64;

// Each piece is its compressed length, then its uncompressed one. They add up to 781200 and
// 2102152, the sizes the entry cases below start from.
const std::vector<Piece> kThreePieces = {{400000, 1 << 20}, {380000, 1 << 20}, {1200, 5000}};

TEST(PieceIndexBlock, HoldsTheVersionAndEachPiecesLengths) {
    // After the tag comes the data's size, 1 + 3 * 16 = 49: one version byte and two 64-bit
    // lengths for each piece. No count is stored, so it has to follow from the size.
    const std::string expected = le16(0x4950) + le16(1 + 3 * 16) + "\x01" + le64(400000) + le64(1 << 20) +
                                 le64(380000) + le64(1 << 20) + le64(1200) + le64(5000);
    EXPECT_EQ(format::zip::pieceIndexBlock(kThreePieces), expected);
}

TEST(PieceIndexBlock, IsReadBackBehindOtherBlocks) {
    // The foreign block in front has 5 bytes of data, and the reader must step over exactly these
    // to find the index.
    const std::string extra = le16(0x5455) + le16(5) + "\x01" + "abcd" + format::zip::pieceIndexBlock(kThreePieces);
    EXPECT_EQ(format::zip::readPieceIndex(extra), kThreePieces);
}

// A block of n pieces takes 5 + 16 * n bytes with its tag, size and version, so 4095 pieces make
// 65525 bytes and one more would pass 65535. The lengths are the largest possible, to show that
// they are kept whole.
TEST(PieceIndexBlock, TheLargestFitsInAnExtraField) {
    const std::vector<Piece> pieces(format::zip::kMostPiecesInABlock, Piece{~0ull, ~0ull});
    const std::string block = format::zip::pieceIndexBlock(pieces);
    EXPECT_LE(block.size(), 65535u);
    EXPECT_EQ(format::zip::readPieceIndex(block), pieces);
}

// Named changes to one good block, each of which leaves no index to read.
struct UnreadCase {
    const char* name;
    // Gets the good block by value and returns what is to be read in its place.
    std::function<std::string(std::string)> change;
};

class UnreadBlocks : public testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadBlocks, GiveNoIndex) {
    const std::string good = format::zip::pieceIndexBlock(kThreePieces);
    EXPECT_EQ(format::zip::readPieceIndex(GetParam().change(good)), std::nullopt);
}

// The block with its data replaced.
std::string withData(const std::string& data) { return le16(0x4950) + le16(static_cast<std::uint16_t>(data.size())) + data; }

// Byte 4 is the version, behind the tag and the size. pieceCutShort and byteTooMany go through
// withData, which writes a size that matches the new data: 48 and 50 bytes instead of 49. Only the
// uneven number of piece bytes is then wrong. sizePastTheField keeps the size 49 with 48 bytes
// behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadBlocks,
    testing::Values(
        UnreadCase{"absent", [](std::string) { return le16(0x5455) + le16(1) + "\x01"; }},
        UnreadCase{"otherVersion", [](std::string b) { b[4] = 2; return b; }},
        UnreadCase{"versionZero", [](std::string b) { b[4] = 0; return b; }},
        UnreadCase{"noPiece", [](std::string) { return withData("\x01"); }},
        UnreadCase{"emptyData", [](std::string) { return withData(""); }},
        UnreadCase{"pieceCutShort", [](std::string b) { return withData(b.substr(4, b.size() - 5)); }},
        UnreadCase{"byteTooMany", [](std::string b) { return withData(b.substr(4) + "x"); }},
        // The block's size claims more than the field holds: a damaged field.
        UnreadCase{"sizePastTheField", [](std::string b) { return b.substr(0, b.size() - 1); }}),
    [](const testing::TestParamInfo<UnreadCase>& info) { return info.param.name; });

struct EntryCase {
    const char* name;
    std::vector<Piece> pieces;
    std::uint64_t compressedSize;
    std::uint64_t uncompressedSize;
    bool describes;
};

class IndexAgainstEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(IndexAgainstEntry, AddsUpToItsSizesExactly) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(format::zip::describesEntry(c.pieces, c.compressedSize, c.uncompressedSize), c.describes);
}

// The largest 64-bit length; adding anything but zero to it wraps.
constexpr std::uint64_t kAll = ~0ull;

// Matching sums are not enough. emptyPiece and noPieces add up exactly and are refused, because a
// piece needs bytes on both sides and an index needs a piece. In compressedWraps the largest value
// plus 11 wraps to 10, the entry's own size, so a plain 64-bit sum would accept it. The case
// largest reaches the limit without passing it and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexAgainstEntry,
    testing::Values(EntryCase{"exact", kThreePieces, 781200, 2102152, true},
                    EntryCase{"onePiece", {{10, 20}}, 10, 20, true},
                    EntryCase{"compressedShort", kThreePieces, 781201, 2102152, false},
                    EntryCase{"compressedOver", kThreePieces, 781199, 2102152, false},
                    EntryCase{"uncompressedShort", kThreePieces, 781200, 2102153, false},
                    EntryCase{"uncompressedOver", kThreePieces, 781200, 2102151, false},
                    EntryCase{"emptyPiece", {{10, 20}, {0, 0}}, 10, 20, false},
                    EntryCase{"noCompressedBytes", {{10, 20}, {0, 5}}, 10, 25, false},
                    EntryCase{"noUncompressedBytes", {{10, 20}, {5, 0}}, 15, 20, false},
                    EntryCase{"noPieces", {}, 0, 0, false},
                    // Lengths whose sum passes 64 bits and wraps to the sizes.
                    EntryCase{"compressedWraps", {{kAll, 1}, {11, 1}}, 10, 2, false},
                    EntryCase{"uncompressedWraps", {{1, kAll}, {1, 21}}, 2, 20, false},
                    EntryCase{"largest", {{kAll, kAll}}, kAll, kAll, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

}  // namespace
