#include "zip/deflate_piece.h"

#include "decompressors/deflate_decompressor.h"
#include "streams/declared_size_output.h"
#include "streams/limited_input.h"
#include "streams/random_input.h"

namespace format::zip {

// Format notes: a piece is its own Deflate stream at its offset in the
// entry's data (the sum of the compressed lengths before it), decoded with
// an empty history.  The decoder checks that it is independent (it refers
// to nothing before it) and ends at its last byte as the index says.
void decodeDeflatePiece(stream::RandomInput& data, std::uint64_t dataStart, const std::vector<Piece>& pieces,
                        std::size_t index, stream::Output& output) {
    using algorithm::zip::DeflateDecompressor;
    std::uint64_t offset = dataStart;
    for (std::size_t i = 0; i < index; ++i) offset += pieces[i].compressedLength;
    data.seek(offset);
    stream::LimitedInput piece(&data, pieces[index].compressedLength);
    DeflateDecompressor decompressor;
    decompressor.setPiece(index + 1 < pieces.size() ? DeflateDecompressor::Piece::beforeTheLast
                                                    : DeflateDecompressor::Piece::last);
    stream::DeclaredSizeOutput bounded(&output, pieces[index].uncompressedLength);
    decompressor.process(piece, bounded);
}

}  // namespace format::zip
