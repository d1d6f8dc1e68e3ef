// One piece of a pieced Deflate entry decoded alone: where the index holds,
// the piece's own bytes; where it lies, a failure (the reader then decodes
// the entry as one stream).
#include "zip/deflate_piece.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/memory_streams.h"
#include "zip/support/archive_builder.h"

namespace {

using format::zip::Piece;
using test::Bytes;

// Three pieces of 100,000 bytes and one of 30,000, behind 7 bytes of
// something else (the entry's data need not start the input).
constexpr std::size_t kPieceLength = 100000;
constexpr std::uint64_t kDataStart = 7;

Bytes contents() {
    Bytes data(3 * kPieceLength + 30000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + i / 997);
    return data;
}

struct Fixture {
    Bytes contents = ::contents();
    test::PiecedData pieced = test::deflatePieces(contents, kPieceLength);
    Bytes input() const {
        Bytes bytes(kDataStart, 'x');
        bytes.insert(bytes.end(), pieced.packed.begin(), pieced.packed.end());
        return bytes;
    }
};

// The piece's bytes, or the failure that decoding it gives; through an
// input that hands its bytes out in fragments of 1,000.
std::string decoded(const Bytes& input, const std::vector<Piece>& pieces, std::size_t index) {
    test::MemoryInput data(input, 1000);
    test::MemoryOutput output;
    const std::string failure =
        test::failureOf([&] { format::zip::decodeDeflatePiece(data, kDataStart, pieces, index, output); });
    return failure == "no exception" ? std::string(output.bytes.begin(), output.bytes.end()) : failure;
}

std::string bytesOf(const Bytes& contents, std::size_t from, std::size_t count) {
    return std::string(contents.begin() + from, contents.begin() + from + count);
}

TEST(DeflatePiece, EachPieceDecodesAloneToItsBytes) {
    const Fixture f;
    ASSERT_EQ(f.pieced.pieces.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded(f.input(), f.pieced.pieces, i), bytesOf(f.contents, i * kPieceLength, i < 3 ? kPieceLength : 30000));
    }
}

// An index changed by a named mutation, one of its pieces decoded, and what
// that gives.
struct IndexCase {
    const char* name;
    std::function<void(std::vector<Piece>&)> change;
    std::size_t piece;
    std::string result;  // the failure; empty: the bytes of the contents from `from`
    std::size_t from = 0, count = 0;
};

class LyingIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(LyingIndex, GivesTheStreamsBytesOrFails) {
    const Fixture f;
    std::vector<Piece> pieces = f.pieced.pieces;
    GetParam().change(pieces);
    const std::string expected =
        GetParam().result.empty() ? bytesOf(f.contents, GetParam().from, GetParam().count) : GetParam().result;
    EXPECT_EQ(decoded(f.input(), pieces, GetParam().piece), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LyingIndex,
    ::testing::Values(
        // The sync flush's last byte falls outside: its NLEN is cut off.
        IndexCase{"endsOneByteEarly", [](auto& p) { --p[0].compressedLength, ++p[1].compressedLength; }, 0,
                  "algorithm: unexpected end of compressed data in Decompressor"},
        // The next piece's first block begins inside and is cut off.
        IndexCase{"endsInTheNextPiece", [](auto& p) { p[0].compressedLength += 9, p[1].compressedLength -= 9; }, 0,
                  "algorithm: unexpected end of compressed data in Decompressor"},
        // Starts on the previous piece's last byte, which does not begin
        // with the header of a block.
        IndexCase{"startsEarly", [](auto& p) { --p[0].compressedLength, ++p[1].compressedLength; }, 1,
                  "algorithm: a piece that is no independent piece in Decompressor"},
        IndexCase{"moreBytesThanClaimed", [](auto& p) { --p[1].uncompressedLength; }, 1,
                  "Bad data: size mismatch in zip reader; data is invalid"},
        // A piece before the last that holds the final block.
        IndexCase{"lastAsOneBefore", [](auto& p) { p.push_back({1, 1}); }, 3,
                  "algorithm: a piece that is no independent piece in Decompressor"},
        // Two pieces listed as one still are one independent piece.
        IndexCase{"twoAsOne",
                  [](auto& p) {
                      p[1] = {p[1].compressedLength + p[2].compressedLength, 2 * kPieceLength};
                      p.erase(p.begin() + 2);
                  },
                  1, "", kPieceLength, 2 * kPieceLength}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

}  // namespace
