// The piece index: an extra field block of this system's own, in the
// central header of a deflated entry whose data is a row of independent
// pieces.  Each piece is a Deflate stream of its own that starts with an
// empty history (it refers to nothing before it) and, but for the last,
// ends byte-aligned on an empty stored block (00 00 FF FF, as zlib's
// Z_SYNC_FLUSH leaves it) without a final block; the last piece ends on the
// final block.  Put end to end they are one valid Deflate stream, which is
// how every other reader sees the entry; the index lets a reader decode the
// pieces at once, each from its own offset.
//
//   offset  size  field
//        0     2  header ID 0x4950 ("PI")
//        2     2  data size: 1 + 16 n
//        4     1  version, 1
//        5  16 n  for each piece, in the order of the data:
//                   8  compressed length (bytes of the entry's data)
//                   8  uncompressed length
//
// The ID is in neither of APPNOTE's lists (4.5.2, PKWARE's, which keeps
// 0 to 31 to itself; 4.6.1, the third parties'), and the block stands in
// the central header only: a local header holds nothing a reader of the
// pieces needs.  An index is only a claim about the data: a reader checks
// it against the entry's sizes (describesEntry) and, while decoding, that
// every piece ends where the index says, and reads the entry as one Deflate
// stream when it does not hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/extra_field.h"

namespace format::zip {

inline constexpr std::uint16_t kPieceIndexTag = 0x4950;
inline constexpr std::uint8_t kPieceIndexVersion = 1;
// The version byte in front of the pieces.
inline constexpr std::uint32_t kPieceIndexHeaderLength = 1;
// One piece: its compressed and its uncompressed length, 64 bits each, so
// that any entry up to Zip64's limits has an index (with pieces of 2^53
// bytes a 2^64-byte entry takes 2,048 of them).
inline constexpr std::uint32_t kPieceRecordLength = 16;
// As many pieces as a block can hold, with the 65,535 bytes an extra
// field has all to itself; a writer leaves room for the entry's other
// blocks.
inline constexpr std::size_t kMostPiecesInABlock =
    (65535 - kExtraBlockHeaderLength - kPieceIndexHeaderLength) / kPieceRecordLength;

struct Piece {
    std::uint64_t compressedLength;
    std::uint64_t uncompressedLength;

    bool operator==(const Piece&) const = default;
};

// The whole block, header ID and size included, for the pieces in order.
// There must be at least one, and no more than kMostPiecesInABlock.
std::string pieceIndexBlock(const std::vector<Piece>& pieces);

// The pieces of the extra field's index block, in order; nothing when the
// field has none, or its block is not one this version reads: another
// version, a size that is not 1 + 16 n, no piece at all.
std::optional<std::vector<Piece>> readPieceIndex(const std::string& extraField);

// Whether the pieces can describe the entry's data: none is empty, and
// their compressed and uncompressed lengths add up to the entry's sizes
// exactly (without passing 64 bits on the way).
bool describesEntry(const std::vector<Piece>& pieces, std::uint64_t compressedSize, std::uint64_t uncompressedSize);

}  // namespace format::zip
