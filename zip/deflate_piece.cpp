#include "zip/deflate_piece.h"

#include "decompressors/deflate_decompressor.h"
#include "engine/exceptions.h"
#include "streams/limited_input.h"
#include "streams/output.h"
#include "streams/random_input.h"

namespace format::zip {

namespace {

// An output of at most count bytes: one more fails, so that a piece that
// claims a small length cannot fill memory.
class BoundedOutput : public stream::Output {
public:
    BoundedOutput(stream::Output& output, std::uint64_t count) : output_(output), left_(count) {}
    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (data == nullptr) return;
        if (length > left_) throw vellox5::exception::BadData("size mismatch in zip reader; data is invalid");
        left_ -= length;
        output_.write(data, length);
    }
    void write(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t tell() override { return output_.tell(); }

private:
    stream::Output& output_;
    std::uint64_t left_;
};

}  // namespace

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
    BoundedOutput bounded(output, pieces[index].uncompressedLength);
    decompressor.process(piece, bounded);
}

}  // namespace format::zip
