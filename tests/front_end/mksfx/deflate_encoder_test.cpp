// The encoder's whole entries and pieces: each piece decodes on its own
// from an empty history and ends where it should; the pieces end to end
// are one Deflate stream to our decoder.
#include "front_end/mksfx/deflate_encoder.h"

#include "decompressors/deflate_decompressor.h"
#include "support/memory_streams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

using test::Bytes;

Bytes text(std::size_t size) {
    Bytes bytes;
    for (int line = 0; bytes.size() < size; ++line) {
        const std::string row = "line " + std::to_string(line) + " of a log, value " + std::to_string(line * 7919 % 10007) + "\n";
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    bytes.resize(size);
    return bytes;
}

Bytes noise(std::size_t size) {
    std::mt19937 random(7);
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The data a raw inflate from an empty history gives for one piece, and
// whether the piece held the final block.
struct Inflated {
    Bytes data;
    bool final = false;
    bool allUsed = false;
};

Inflated inflateAlone(const Bytes& piece) {
    Inflated result;
    z_stream stream{};
    inflateInit2(&stream, -15);
    result.data.resize(8 << 20);
    stream.next_in = const_cast<Bytef*>(piece.data());
    stream.avail_in = static_cast<uInt>(piece.size());
    stream.next_out = result.data.data();
    stream.avail_out = static_cast<uInt>(result.data.size());
    const int status = inflate(&stream, Z_SYNC_FLUSH);
    result.final = status == Z_STREAM_END;
    result.allUsed = stream.avail_in == 0;
    result.data.resize(stream.total_out);
    inflateEnd(&stream);
    return result;
}

Bytes ourInflate(const Bytes& stream) {
    test::MemoryInput input(stream);
    test::MemoryOutput output;
    algorithm::zip::DeflateDecompressor decompressor;
    decompressor.process(input, output);
    return output.bytes;
}

struct PieceCase {
    const char* name;
    Bytes data;
    std::size_t pieceLength;
    bool shrinks;  // deflating makes the pieces shorter
};

class Pieces : public testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, DecodeAloneAndEndToEnd) {
    const PieceCase& c = GetParam();
    sfx::DeflateEncoder encoder(6);
    Bytes whole;
    for (std::size_t at = 0; at < c.data.size(); at += c.pieceLength) {
        const std::size_t length = std::min(c.pieceLength, c.data.size() - at);
        const bool last = at + length == c.data.size();
        Bytes piece;
        encoder.compressPiece(c.data.data() + at, length, last, piece);
        // A short last piece may not shrink whatever it holds.
        if (length >= c.pieceLength) {
            EXPECT_EQ(piece.size() < length, c.shrinks) << "piece at " << at;
        }
        const Inflated alone = inflateAlone(piece);
        EXPECT_EQ(alone.data, Bytes(c.data.begin() + at, c.data.begin() + at + length)) << "piece at " << at;
        EXPECT_TRUE(alone.allUsed) << "piece at " << at;
        EXPECT_EQ(alone.final, last) << "piece at " << at;
        if (!last) {
            ASSERT_GE(piece.size(), 4u);
            EXPECT_EQ(Bytes(piece.end() - 4, piece.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF})) << "piece at " << at;
        }
        whole.insert(whole.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(ourInflate(whole), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pieces,
                         testing::Values(PieceCase{"text", text(3 << 20), 1 << 20, true},
                                         PieceCase{"textWithShortLast", text((2 << 20) + 17), 1 << 20, true},
                                         PieceCase{"noiseInStoredBlocks", noise(3 << 20), 1 << 20, false},
                                         PieceCase{"zeros", Bytes(5 << 20, 0), 1 << 20, true},
                                         PieceCase{"lastOfOneByte", text((1 << 20) + 1), 1 << 20, true}),
                         [](const testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

TEST(DeflateEncoder, WholeDataThatShrinksIsOneStream) {
    sfx::DeflateEncoder encoder(9);
    const Bytes data = text(300000);
    Bytes out;
    ASSERT_TRUE(encoder.compressWhole(data.data(), data.size(), out));
    EXPECT_LT(out.size(), data.size() / 3);
    EXPECT_EQ(ourInflate(out), data);
}

TEST(DeflateEncoder, WholeDataThatDoesNotShrinkIsRefused) {
    sfx::DeflateEncoder encoder(6);
    Bytes out;
    for (const Bytes& data : {noise(100000), noise(1), Bytes{}}) {
        EXPECT_FALSE(encoder.compressWhole(data.data(), data.size(), out)) << data.size() << " bytes";
    }
}

// The stream is reset for each input: the same input gives the same bytes
// whatever came before it, as the archive's determinism needs.
TEST(DeflateEncoder, GivesTheSameBytesWhateverCameBefore) {
    const Bytes data = text(200000);
    sfx::DeflateEncoder fresh(6), used(6);
    Bytes first, second, other;
    fresh.compressWhole(data.data(), data.size(), first);
    const Bytes before = noise(1 << 20);
    used.compressPiece(before.data(), before.size(), false, other);
    used.compressWhole(data.data(), data.size(), second);
    EXPECT_EQ(first, second);
}

}  // namespace
