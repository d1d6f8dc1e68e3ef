/*
 * Builds and parses the piece index block, and checks its claims against an entry's sizes.
 * readPieceIndex() looks at the layout alone, so its result still has to pass describesEntry()
 * before the lengths can serve as offsets.
 */
#include "zip/piece_index_field.h"

#include <cassert>

#include "zip/extra_field.h"
#include "zip/little_endian.h"

namespace format::zip {

std::string pieceIndexBlock(const std::vector<Piece>& pieces) {
    assert(!pieces.empty() && pieces.size() <= kMostPiecesInABlock);
    std::string data(1, static_cast<char>(kPieceIndexVersion));
    for (const Piece& piece : pieces) {
        appendLittleEndian(data, piece.compressedLength, 8);
        appendLittleEndian(data, piece.uncompressedLength, 8);
    }
    return extraBlock(kPieceIndexTag, data);
}

// Format notes: the block's size must hold whole pieces exactly; a block
// of another version may lay them out otherwise and is not read at all.
std::optional<std::vector<Piece>> readPieceIndex(const std::string& extraField) {
    const std::optional<std::string_view> block = findExtraBlock(extraField, kPieceIndexTag);
    // The smallest block accepted is 17 bytes, the version and one piece; this also makes reading
    // byte 0 below valid.
    if (!block || block->size() < kPieceIndexHeaderLength + kPieceRecordLength) return std::nullopt;
    if (static_cast<std::uint8_t>((*block)[0]) != kPieceIndexVersion) return std::nullopt;
    // A block of 33 bytes holds two pieces; one of 40 leaves 7 bytes over and is refused.
    if ((block->size() - kPieceIndexHeaderLength) % kPieceRecordLength != 0) return std::nullopt;
    std::vector<Piece> pieces;
    for (std::size_t at = kPieceIndexHeaderLength; at < block->size(); at += kPieceRecordLength)
        pieces.push_back({u64At(*block, at), u64At(*block, at + 8)});
    return pieces;
}

bool describesEntry(const std::vector<Piece>& pieces, std::uint64_t compressedSize, std::uint64_t uncompressedSize) {
    std::uint64_t compressed = 0, uncompressed = 0;
    for (const Piece& piece : pieces) {
        if (piece.compressedLength == 0 || piece.uncompressedLength == 0) return false;
        // Comparing with what remains avoids a sum that could wrap. With a size of 100 and 60
        // counted, a piece of 50 exceeds the 40 left.
        if (piece.compressedLength > compressedSize - compressed) return false;
        if (piece.uncompressedLength > uncompressedSize - uncompressed) return false;
        compressed += piece.compressedLength;
        uncompressed += piece.uncompressedLength;
    }
    return !pieces.empty() && compressed == compressedSize && uncompressed == uncompressedSize;
}

}  // namespace format::zip
