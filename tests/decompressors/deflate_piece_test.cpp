// Deflate pieces: a stream written in independent pieces is decoded a piece
// at a time only where each piece is what it claims to be; any other piece
// fails, so that a reader decodes the data as one stream instead.
#include <gtest/gtest.h>

#include <string>

#include "decompressors/bit_writer_support.h"
#include "decompressors/deflate_decompressor.h"
#include "support/failure_text.h"
#include "support/memory_streams.h"

namespace {

using algorithm::zip::DeflateDecompressor;
using Piece = DeflateDecompressor::Piece;

// Hand-made fixed-code blocks (RFC 1951 section 3.2.6): the codes go most
// significant bit first.
class Stream {
public:
    Stream& header(bool final, unsigned type) {
        bits_.put(final ? 1 : 0, 1).put(type, 2);
        return *this;
    }
    Stream& code(std::uint32_t code, unsigned n) {
        for (unsigned i = n; i-- > 0;) bits_.put((code >> i) & 1, 1);
        return *this;
    }
    // Literals 0 to 143 have 8-bit codes from 0x30.
    Stream& literal(std::uint8_t byte) { return code(0x30 + byte, 8); }
    // Length symbols 257 to 279 have 7-bit codes from 1: 257 is length 3;
    // distance symbol 0 (5 bits) is distance 1.
    Stream& matchOf3AtDistance1() { return code(1, 7).code(0, 5); }
    Stream& endOfBlock() { return code(0, 7); }
    // An empty stored block, as a sync flush leaves it: its header, the
    // byte boundary, LEN 0 and NLEN 0xFFFF.
    Stream& syncFlush() {
        header(false, 0);
        while (bits_.bitCount() % 8 != 0) bits_.put(0, 1);
        bits_.put(0, 16).put(0xFFFF, 16);
        return *this;
    }
    test::Bytes bytes() const { return bits_.bytes(); }

private:
    test::legacy::BitWriter bits_;
};

struct Row {
    const char* name;
    Stream stream;
    Piece piece;
    std::string result;  // the output, or the failure
};

std::string decoded(const test::Bytes& bytes, Piece piece) {
    test::MemoryInput input(bytes);
    test::MemoryOutput output;
    DeflateDecompressor decompressor;
    decompressor.setPiece(piece);
    const std::string failure = test::failureOf([&] { decompressor.process(input, output); });
    return failure == "no exception" ? std::string(output.bytes.begin(), output.bytes.end()) : failure;
}

class Pieces : public ::testing::TestWithParam<Row> {};

TEST_P(Pieces, DecodeOnlyWhatIsAPiece) { EXPECT_EQ(decoded(GetParam().stream.bytes(), GetParam().piece), GetParam().result); }

const char* const kNotAPiece = "algorithm: a piece that is no independent piece in Decompressor";

INSTANTIATE_TEST_SUITE_P(
    Cases, Pieces,
    ::testing::Values(
        Row{"beforeTheLast", Stream().header(false, 1).literal('A').matchOf3AtDistance1().endOfBlock().syncFlush(),
            Piece::beforeTheLast, "AAAA"},
        Row{"last", Stream().header(true, 1).literal('B').endOfBlock(), Piece::last, "B"},
        // A match before the piece's first byte: the stream's would take
        // the last piece's bytes there.
        Row{"refersBeforeItsStart", Stream().header(false, 1).matchOf3AtDistance1().endOfBlock().syncFlush(),
            Piece::beforeTheLast, kNotAPiece},
        Row{"lastRefersBeforeItsStart", Stream().header(true, 1).literal('C').code(1, 7).code(1, 5).endOfBlock(),
            Piece::last, kNotAPiece},
        // The stream ends in a piece before the last.
        Row{"finalBeforeTheLast", Stream().header(true, 1).literal('A').endOfBlock(), Piece::beforeTheLast,
            kNotAPiece},
        // No sync flush at the piece's end: the supplied zeros read as a
        // stored block whose LEN and NLEN disagree.
        Row{"noSyncFlush", Stream().header(false, 1).literal('A').endOfBlock(), Piece::beforeTheLast,
            "algorithm: error in compressed data in Decompressor"},
        // A sync flush with more after it is no end: the data goes on.
        Row{"flushInTheMiddle",
            Stream().header(false, 1).literal('A').endOfBlock().syncFlush().header(false, 1).literal('D').endOfBlock().syncFlush(),
            Piece::beforeTheLast, "AD"},
        // A whole stream may refer before its start (old writers did): zeros.
        Row{"wholeStream", Stream().header(true, 1).matchOf3AtDistance1().endOfBlock(), Piece::whole,
            std::string(3, '\0')}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
