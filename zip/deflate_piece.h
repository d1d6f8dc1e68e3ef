// Decoding one piece of a deflated entry whose central header has a piece
// index (zip/piece_index_field.h), on its own, so that the pieces of a large
// entry can be decoded by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zip/piece_index_field.h"

namespace stream {
class Output;
class RandomInput;
}  // namespace stream

namespace format::zip {

// Decodes piece index of pieces from data, the input of the archive whose
// entry data starts at dataStart, into output.  Throws the decoder's
// failure, or a BadData failure, when the piece is not what the index
// claims: it refers to something before its start, does not end where its
// compressed length ends (on an empty stored block; the last on the final
// block), or holds more bytes than its uncompressed length.  Fewer bytes
// are for the caller to find, which counts what it got.
void decodeDeflatePiece(stream::RandomInput& data, std::uint64_t dataStart, const std::vector<Piece>& pieces,
                        std::size_t index, stream::Output& output);

}  // namespace format::zip
