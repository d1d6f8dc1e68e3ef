/*
 * Assembles Deflate streams bit by bit, or loads prepared ones, and checks the decoded bytes, the
 * sizes of the writes, the flushes and the exception messages. A typical test grows the stream in
 * a BitWriter and the expected bytes beside it, then runs inflate(), or failure() when an
 * exception is expected. The fragment parameter sets how much the input gives per read: 0 gives
 * all that is asked for and 1 a single byte, which leads the same stream through the fast and the
 * careful decoding loop. The expected write sizes rest on the window of 32768 bytes, which goes
 * out whenever it is full.
 */
#include "decompressors/deflate_decompressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/exceptions.h"
#include "tests/decompressors/deflate_vectors_support.h"
#include "tests/decompressors/inflate_support.h"
#include "tests/decompressors/legacy_corpus_support.h"

namespace {

using inflate_test::BitWriter;
using inflate_test::Bytes;
using inflate_test::FragmentInput;
using inflate_test::dynamicHeader;
using inflate_test::fixedSymbol;
using inflate_test::LengthCode;
using inflate_test::plain;
using inflate_test::RecordingOutput;

// Keeps the output together with the count that process returned, so that a test can compare the
// two.
struct Inflated {
    RecordingOutput output;
    std::uint64_t result = 0;
};

// Each call makes a new decompressor, so nothing carries over from one stream to the next. An
// exception from process passes through to the caller.
std::unique_ptr<Inflated> inflate(const Bytes& data, std::uint32_t fragment = 0) {
    auto inflated = std::make_unique<Inflated>();
    FragmentInput input(data, fragment);
    algorithm::zip::DeflateDecompressor decompressor;
    inflated->result = decompressor.process(input, inflated->output);
    return inflated;
}

// The message of the algorithm::Exception that inflating data ends with.
std::string failure(const Bytes& data) {
    try {
        inflate(data);
    } catch (const algorithm::Exception& e) {
        EXPECT_EQ(e.module(), "algorithm");
        return e.message();
    }
    // Matches none of the expected messages, so a stream that decodes by mistake fails the
    // caller's comparison. Exceptions of other types are not caught here.
    return "(no exception)";
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes just the header; the caller appends exactly length bytes. The length must fit in 16 bits.
void storedHeader(BitWriter& w, bool final, std::uint32_t length) {
    w.bits(final ? 1 : 0, 1);
    w.bits(0, 2);
    // The two length fields start on a byte boundary, so the bits after the block type are padded.
    w.align();
    w.bits(length, 16);
    // The length is repeated as its one's complement, which the decoder checks: length 3 is sent
    // as 03 00 FC FF.
    w.bits(~length & 0xFFFF, 16);
}

std::vector<unsigned> repeated(unsigned count, unsigned length) { return std::vector<unsigned>(count, length); }

// A final dynamic block with HLIT 288 and HDIST 32: every literal/length
// symbol has 9 bits (its code is the symbol), every distance symbol 5.
// The data: 'A', then the given length symbol and distance symbol, then the
// end of block.
Bytes fullHeaderBlock(unsigned lengthSymbol, unsigned distanceSymbol) {
    BitWriter w;
    dynamicHeader(w, true, 288, 32, plain(repeated(288, 9)) + plain(repeated(32, 5)));
    w.code('A', 9);
    // No extra bits are written after either symbol, so a usable pair must need none, such as 257
    // (length 3) and 0 (distance 1).
    w.code(lengthSymbol, 9);
    w.code(distanceSymbol, 5);
    w.code(256, 9);
    return w.finish();
}

TEST(DeflateDecompressor, EmptyStoredFinalBlock) {
    BitWriter w;
    storedHeader(w, true, 0);
    auto inflated = inflate(w.finish());
    EXPECT_EQ(inflated->result, 0u);
    // The rest of the last window is written even when it is empty, so an empty entry still gives
    // one write of length 0.
    EXPECT_EQ(inflated->output.writes, std::vector<std::uint32_t>{0});
    EXPECT_EQ(inflated->output.flushes, 1u);
}

TEST(DeflateDecompressor, StoredBlocksAcrossFragments) {
    BitWriter w;
    storedHeader(w, false, 3);
    for (char c : std::string("abc")) w.byte(static_cast<std::uint8_t>(c));
    storedHeader(w, true, 2);
    w.byte('d');
    w.byte('e');
    // One byte per read splits the 16-bit length fields as well as the data.
    auto inflated = inflate(w.finish(), 1);
    EXPECT_EQ(inflated->output.bytes, text("abcde"));
    EXPECT_EQ(inflated->result, 5u);
}

TEST(DeflateDecompressor, ExactlyOneWindowIsAFullWriteThenAnEmptyOne) {
    BitWriter w;
    storedHeader(w, true, 32768);
    Bytes expected;
    for (std::uint32_t i = 0; i < 32768; ++i) expected.push_back(static_cast<std::uint8_t>(i * 7));
    for (std::uint8_t b : expected) w.byte(b);
    auto inflated = inflate(w.finish(), 1000);
    // The window goes out as soon as it is full, which leaves nothing for the write at the end of
    // the stream.
    EXPECT_EQ(inflated->output.writes, (std::vector<std::uint32_t>{32768, 0}));
    EXPECT_EQ(inflated->output.bytes, expected);
    EXPECT_EQ(inflated->result, 32768u);
}

TEST(DeflateDecompressor, Length258AtDistance1AcrossTheWindowEnd) {
    BitWriter w;
    // Leaves 68 free bytes in the first window, so the match of 258 is split: 68 bytes complete
    // the window and 190 go into the next.
    storedHeader(w, false, 32700);
    Bytes expected;
    for (std::uint32_t i = 0; i < 32700; ++i) expected.push_back(static_cast<std::uint8_t>(i % 251));
    for (std::uint8_t b : expected) w.byte(b);
    w.bits(1, 1);
    w.bits(1, 2);
    fixedSymbol(w, 285);  // length 258, no extra bits
    w.code(0, 5);         // distance 1
    fixedSymbol(w, 256);
    // Distance 1 repeats the last stored byte for the whole match.
    expected.insert(expected.end(), 258, expected.back());
    auto inflated = inflate(w.finish());
    EXPECT_EQ(inflated->output.writes, (std::vector<std::uint32_t>{32768, 190}));
    EXPECT_EQ(inflated->output.bytes, expected);
}

// A longest match that ends exactly where a window does, the first or the
// second of the decoder's history, with the input at hand (the fast loop)
// or a byte at a time (the careful one): the window goes out whole at once
// and decoding goes on in the next.
class DeflateMatchAtWindowEnd : public ::testing::TestWithParam<std::tuple<std::uint32_t, std::uint32_t>> {};

TEST_P(DeflateMatchAtWindowEnd, WritesTheWindowAndGoesOn) {
    const std::uint32_t windowEnd = std::get<0>(GetParam());
    BitWriter w;
    Bytes expected;
    // Stops 258 bytes before the window's end, the room one longest match takes. The i / 300 term
    // breaks the 256-byte period of i * 7, so a copy taken 256 bytes off does not pass.
    for (std::uint32_t i = 0; i < windowEnd - 258; ++i) expected.push_back(static_cast<std::uint8_t>(i * 7 + i / 300));
    // A stored block holds at most 65535 bytes. The two window ends tested need 32510 and 65278
    // bytes, one block each.
    for (std::uint32_t at = 0; at < expected.size(); at += 65535) {
        const std::uint32_t piece = std::min<std::uint32_t>(65535, static_cast<std::uint32_t>(expected.size()) - at);
        storedHeader(w, false, piece);
        for (std::uint32_t i = 0; i < piece; ++i) w.byte(expected[at + i]);
    }
    w.bits(1, 1);
    w.bits(1, 2);
    fixedSymbol(w, 285);  // length 258
    w.code(29, 5);        // distance 32768
    // 8191, all 13 extra bits set: the farthest distance Deflate has.
    w.bits(32768 - 24577, 13);
    // Before the entry's start the history reads as zeros.
    for (std::uint32_t i = 0; i < 258; ++i) {
        // With windowEnd 32768 all 258 source positions lie before the start, as the output grows
        // from 32510 to 32767 bytes. With 65536 the source starts at byte 32510 and holds stored
        // data.
        expected.push_back(expected.size() >= 32768 ? expected[expected.size() - 32768] : 0);
    }
    // These literals show that decoding continues at the right place in the next window; they also
    // make up the last write.
    for (int i = 0; i < 40; ++i) {
        fixedSymbol(w, 'a' + i % 26);
        expected.push_back(static_cast<std::uint8_t>('a' + i % 26));
    }
    fixedSymbol(w, 256);
    auto inflated = inflate(w.finish(), std::get<1>(GetParam()));
    // One full write for 32768 and two for 65536. An empty write after the match would show up
    // here as an extra element.
    std::vector<std::uint32_t> writes(windowEnd / 32768, 32768);
    writes.push_back(40);
    EXPECT_EQ(inflated->output.writes, writes);
    EXPECT_TRUE(inflated->output.bytes == expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, DeflateMatchAtWindowEnd,
                         ::testing::Combine(::testing::Values(32768u, 65536u), ::testing::Values(0u, 1u)),
                         [](const ::testing::TestParamInfo<std::tuple<std::uint32_t, std::uint32_t>>& info) {
                             return "End" + std::to_string(std::get<0>(info.param)) + "_Fragment" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Matches whose source wraps to the window's end while the target is near
// its start, with source and target overlapping (distance 32766: the
// source lies two bytes ahead), at lengths taking every copy path.
struct WrappedMatch {
    std::string name;
    unsigned lengthSymbol;
    unsigned lengthExtraBits;
    unsigned lengthExtra;
    // Must agree with the symbol and its extra bits, since the expected bytes are made from it:
    // symbol 265 starts at 11, and extra value 1 makes it 12.
    std::uint32_t length;
};

class DeflateWrappedMatches : public ::testing::TestWithParam<std::tuple<WrappedMatch, std::uint32_t>> {};

TEST_P(DeflateWrappedMatches, CopyLikeBytes) {
    const WrappedMatch& match = std::get<0>(GetParam());
    constexpr std::uint32_t kDistance = 32766;
    BitWriter w;
    Bytes expected;
    // Ten bytes more than a window. Modulo 32768 the first match writes from position 10 and reads
    // from position 12, since 32778 - 32766 = 12.
    for (std::uint32_t i = 0; i < 32778; ++i) expected.push_back(static_cast<std::uint8_t>(i * 13 + i / 256));
    storedHeader(w, false, static_cast<std::uint32_t>(expected.size()));
    for (std::uint8_t b : expected) w.byte(b);
    w.bits(1, 1);
    w.bits(1, 2);
    // The second match begins where the first stopped, so the same length is also copied from
    // another offset: 13 after Length3, 268 after Length258.
    for (int repeat = 0; repeat < 2; ++repeat) {
        fixedSymbol(w, match.lengthSymbol);
        w.bits(match.lengthExtra, match.lengthExtraBits);
        w.code(29, 5);                 // distance base 24577, 13 extra bits
        w.bits(kDistance - 24577, 13);
        // The vector grows with each byte, so the index moves along with the copy and gives the
        // byte-by-byte result to compare with.
        for (std::uint32_t i = 0; i < match.length; ++i) expected.push_back(expected[expected.size() - kDistance]);
    }
    // Literals after the matches show whether the write position is still right.
    for (int i = 0; i < 20; ++i) fixedSymbol(w, 'k');
    expected.insert(expected.end(), 20, 'k');
    fixedSymbol(w, 256);
    auto inflated = inflate(w.finish(), std::get<1>(GetParam()));
    EXPECT_TRUE(inflated->output.bytes == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DeflateWrappedMatches,
    ::testing::Combine(::testing::Values(WrappedMatch{"Length3", 257, 0, 0, 3}, WrappedMatch{"Length6", 260, 0, 0, 6},
                                         WrappedMatch{"Length12", 265, 1, 1, 12},
                                         WrappedMatch{"Length20", 269, 2, 1, 20},
                                         WrappedMatch{"Length258", 285, 0, 0, 258}),
                       ::testing::Values(0u, 1u)),
    [](const ::testing::TestParamInfo<std::tuple<WrappedMatch, std::uint32_t>>& info) {
        return std::get<0>(info.param).name + "_Fragment" + std::to_string(std::get<1>(info.param));
    });

// Short distances overlap their own target: each copy path must repeat the
// last distance bytes exactly as a byte-by-byte copy does.
TEST(DeflateDecompressor, OverlappingShortDistancesRepeatPatterns) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    Bytes expected;
    // Sixteen different literals reach back as far as the longest distance below, so no match
    // reads before the start.
    for (char c : std::string("abcdefghijklmnop")) {
        fixedSymbol(w, static_cast<unsigned>(c));
        expected.push_back(static_cast<std::uint8_t>(c));
    }
    // (distance code, extra bits, extra value, distance) for distances 2..16.
    const unsigned distances[][4] = {{1, 0, 0, 2}, {2, 0, 0, 3}, {3, 0, 0, 4}, {4, 1, 0, 5}, {5, 1, 1, 8},
                                     {6, 2, 0, 9}, {7, 2, 3, 16}};
    for (const auto& d : distances) {
        // Lengths 3, 7, 10 and 227 meet distances from 2 to 16, so some matches end before they
        // reach their own output and others repeat it many times.
        for (unsigned lengthSymbol : {257u, 261u, 264u, 284u}) {
            const std::uint32_t length = lengthSymbol == 257 ? 3 : lengthSymbol == 261 ? 7 : lengthSymbol == 264 ? 10 : 227;
            fixedSymbol(w, lengthSymbol);
            // Of these symbols just 284 has extra bits; the value 0 keeps its base length of 227.
            if (lengthSymbol == 284) w.bits(0, 5);
            w.code(d[0], 5);
            // The table lists the number of bits before the value, while bits() takes the value
            // first.
            w.bits(d[2], d[1]);
            // Right after the letters, distance 2 and length 3 append "opo": the third byte is one
            // this match has just written.
            for (std::uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - d[3]]);
        }
    }
    fixedSymbol(w, 256);
    for (std::uint32_t fragment : {0u, 1u}) {
        // The writer is finished once per round, so finish() must give the same stream when called
        // again.
        EXPECT_TRUE(inflate(w.finish(), fragment)->output.bytes == expected) << "fragment " << fragment;
    }
}

TEST(DeflateDecompressor, MatchesReachIntoEarlierFixedBlocks) {
    BitWriter w;
    w.bits(0, 1);
    w.bits(1, 2);
    for (char c : std::string("xyz")) fixedSymbol(w, static_cast<unsigned>(c));
    fixedSymbol(w, 256);
    w.bits(1, 1);
    w.bits(1, 2);
    // Length 4 at distance 3 copies "xyz" from the first block, then the "x" it has just written
    // itself. The history must therefore outlive the end of a block.
    fixedSymbol(w, 258);  // length 4
    w.code(2, 5);         // distance 3
    fixedSymbol(w, 256);
    EXPECT_EQ(inflate(w.finish())->output.bytes, text("xyzxyzx"));
}

TEST(DeflateDecompressor, HeaderWithHlit288AndHdist32IsAccepted) {
    // The header gives codes to symbols 286, 287, 30 and 31, which have no meaning. That alone is
    // no error as long as the data does not use them.
    auto inflated = inflate(fullHeaderBlock(257, 0));  // length 3 at distance 1
    EXPECT_EQ(inflated->output.bytes, text("AAAA"));
}

// In each case one symbol is unusable and the other is good, so the failure has a single cause.
struct BadSymbol {
    std::string name;
    unsigned lengthSymbol;
    unsigned distanceSymbol;
};

class DeflateUnusableSymbols : public ::testing::TestWithParam<BadSymbol> {};

TEST_P(DeflateUnusableSymbols, FailWhenTheDataUsesThem) {
    EXPECT_EQ(failure(fullHeaderBlock(GetParam().lengthSymbol, GetParam().distanceSymbol)), "bad code in Decompressor");
}

INSTANTIATE_TEST_SUITE_P(Symbols, DeflateUnusableSymbols,
                         ::testing::Values(BadSymbol{"Length286", 286, 0}, BadSymbol{"Length287", 287, 0},
                                           BadSymbol{"Distance30", 257, 30}, BadSymbol{"Distance31", 257, 31}),
                         [](const ::testing::TestParamInfo<BadSymbol>& info) { return info.param.name; });

TEST(DeflateDecompressor, FixedDistanceCodes30And31AreRejected) {
    for (unsigned distance : {30u, 31u}) {
        BitWriter w;
        w.bits(1, 1);
        w.bits(1, 2);
        fixedSymbol(w, 'q');
        fixedSymbol(w, 257);
        // Fixed distance codes are plain 5-bit numbers, so 30 and 31 can be sent although they
        // stand for no distance.
        w.code(distance, 5);
        fixedSymbol(w, 256);
        EXPECT_EQ(failure(w.finish()), "bad code in Decompressor") << distance;
    }
}

TEST(DeflateDecompressor, FailureInAFixedBlockReleasesItsTablesForTheNextRun) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    fixedSymbol(w, 257);
    // The stream needs no end-of-block code, as decoding fails at this distance symbol.
    w.code(31, 5);
    // The same object serves both runs: the second needs the fixed tables again after the first
    // was left by an exception.
    algorithm::zip::DeflateDecompressor decompressor;
    {
        FragmentInput input(w.finish());
        RecordingOutput output;
        EXPECT_THROW(decompressor.process(input, output), algorithm::Exception);
    }
    FragmentInput input(inflate_test::fixedVector());
    RecordingOutput output;
    decompressor.process(input, output);
    EXPECT_EQ(output.bytes, inflate_test::vectorText());
}

// HLIT 257, HDIST 1 with the one distance length 0: no distance table.
Bytes literalsOnlyBlock(bool withMatch) {
    BitWriter w;
    // The header cannot send fewer than one distance length, so a block without distances sends a
    // single 0.
    dynamicHeader(w, true, 257, 1, plain(repeated(257, 9)) + plain({0}));
    w.code('A', 9);
    if (withMatch) {
        w.code(257, 9);
        w.code(0, 1);
    }
    w.code(256, 9);
    return w.finish();
}

TEST(DeflateDecompressor, EmptyDistanceTableDecodesLiterals) {
    EXPECT_EQ(inflate(literalsOnlyBlock(false))->output.bytes, text("A"));
}

TEST(DeflateDecompressor, EmptyDistanceTableRejectsALengthCode) {
    EXPECT_EQ(failure(literalsOnlyBlock(true)), "bad code in Decompressor");
}

TEST(DeflateDecompressor, IncompleteLiteralCodeFailsOnAFillerCode) {
    // 257 codes of 9 bits leave codes 257..511 unused.
    BitWriter w;
    dynamicHeader(w, true, 257, 1, plain(repeated(257, 9)) + plain({1}));
    w.code('B', 9);
    // 300 is one of the unused codes. The message is the one for bad codes in the data, so the
    // incomplete code itself passed when the header was read.
    w.code(300, 9);
    EXPECT_EQ(failure(w.finish()), "bad code in Decompressor");
}

TEST(DeflateDecompressor, RepeatAsTheFirstCodeLengthRepeatsZero) {
    // Symbols 0..2 get length 0 from the repeat; 3..256 get 9 bits, so the
    // canonical code of symbol k is k - 3.
    BitWriter w;
    // Symbol 16 with extra value 0 repeats the previous length three times, and before the first
    // length that counts as 0. The 3 repeated and 254 plain lengths make the 257 literal lengths;
    // the last one is the distance length.
    dynamicHeader(w, true, 257, 1, std::vector<LengthCode>{{16, 0}} + plain(repeated(254, 9)) + plain({1}));
    // 'A' is 65, so its code is 62; the end of block, 256, has code 253.
    w.code('A' - 3, 9);
    w.code(256 - 3, 9);
    EXPECT_EQ(inflate(w.finish())->output.bytes, text("A"));
}

struct HeaderFault {
    std::string name;
    std::vector<LengthCode> codes;
    std::string message;
};

class DeflateHeaderFaults : public ::testing::TestWithParam<HeaderFault> {};

TEST_P(DeflateHeaderFaults, Fail) {
    BitWriter w;
    // Declares 257 + 1 = 258 code lengths, the limit which the runs in the parameters exceed.
    dynamicHeader(w, true, 257, 1, GetParam().codes);
    // Filler after the lengths, so that the fault lies in them and not in an input that ends too
    // soon.
    w.bits(0, 32);
    EXPECT_EQ(failure(w.finish()), GetParam().message);
}

// Against the limit of 258, the three runs reach 257 + 3 = 260, 256 + 3 = 259 and 250 + 11 = 261
// lengths. The fourth case has the right number, but gives 1 bit to each literal symbol when just
// two such codes exist.
INSTANTIATE_TEST_SUITE_P(
    Runs, DeflateHeaderFaults,
    ::testing::Values(
        HeaderFault{"RepeatPastTheEnd", plain(repeated(257, 9)) + std::vector<LengthCode>{{16, 0}}, "bad data (1) in Decompressor"},
        HeaderFault{"ShortZerosPastTheEnd", plain(repeated(256, 9)) + std::vector<LengthCode>{{17, 0}}, "bad data (2) in Decompressor"},
        HeaderFault{"LongZerosPastTheEnd", plain(repeated(250, 9)) + std::vector<LengthCode>{{18, 0}}, "bad data (3) in Decompressor"},
        HeaderFault{"OverSubscribedLiterals", plain(repeated(258, 1)), "algorithm::zip::huft_build(): short input"}),
    [](const ::testing::TestParamInfo<HeaderFault>& info) { return info.param.name; });

TEST(DeflateDecompressor, BlockType3IsRejected) {
    BitWriter w;
    w.bits(1, 1);
    // Types 0 to 2 are stored, fixed and dynamic; 3 is reserved.
    w.bits(3, 2);
    EXPECT_EQ(failure(w.finish()), "bad block type in Decompressor");
}

TEST(DeflateDecompressor, MissingBlockTypeBitsAreABadBlockType) {
    // A non-final fixed block of exactly 47 bits, then a final bit that is
    // the input's last: the block type reads as -1.
    BitWriter w;
    w.bits(0, 1);
    w.bits(1, 2);
    fixedSymbol(w, 'a');  // 8 bits
    fixedSymbol(w, 200);  // 9 bits
    fixedSymbol(w, 257);  // 7 bits: length 3
    w.code(0, 5);         // distance 1
    fixedSymbol(w, 'b');
    fixedSymbol(w, 256);
    w.bits(1, 1);
    Bytes data = w.finish();
    // 47 bits and the final bit fill 6 bytes exactly. With even two padding bits left, their zeros
    // would read as a stored block's type.
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(failure(data), "bad block type in Decompressor");
}

TEST(DeflateDecompressor, StoredLengthMismatchIsRejected) {
    BitWriter w;
    // Writes the final bit 1 and the block type 0 at once, lowest bit first.
    w.bits(1, 3);
    w.align();
    w.bits(5, 16);
    // The complement of 5 would be 0xFFFA.
    w.bits(0, 16);
    EXPECT_EQ(failure(w.finish()), "error in compressed data in Decompressor");
}

TEST(DeflateDecompressor, EmptyInputEndsInAStoredHeaderMismatch) {
    // The message is that of a failed length check: missing bits lead into a stored block's header
    // instead of being reported as an early end.
    EXPECT_EQ(failure({}), "error in compressed data in Decompressor");
}

TEST(DeflateDecompressor, TruncatedStoredDataIsRejectedAndNotWritten) {
    BitWriter w;
    storedHeader(w, true, 100);
    for (int i = 0; i < 50; ++i) w.byte('s');
    // The output is made here because inflate() hands back none when process throws.
    RecordingOutput output;
    FragmentInput input(w.finish());
    algorithm::zip::DeflateDecompressor decompressor;
    EXPECT_THROW(decompressor.process(input, output), algorithm::Exception);
    // The 50 bytes that are present must not be written: the window is far from full, and the
    // error comes before the final write.
    EXPECT_TRUE(output.bytes.empty());
}

struct Cut {
    std::string name;
    // A function instead of the bytes, so that the stream is built when the test runs.
    Bytes (*vector)();
    std::size_t keep;
};

class DeflateTruncated : public ::testing::TestWithParam<Cut> {};

TEST_P(DeflateTruncated, EndsWithAnAlgorithmException) {
    Bytes data = GetParam().vector();
    // Guards the resize below, which would lengthen the data with zeros if keep were larger than
    // the stream.
    ASSERT_LT(GetParam().keep, data.size());
    data.resize(GetParam().keep);
    // Just the type is checked, since the message depends on where the cut falls.
    EXPECT_THROW(inflate(data), algorithm::Exception);
}

// Cut takes a function without arguments, so this fixes the two symbols.
Bytes handMadeHeader() { return fullHeaderBlock(257, 0); }

INSTANTIATE_TEST_SUITE_P(
    Cuts, DeflateTruncated,
    ::testing::Values(Cut{"HandMadeHeaderFields", handMadeHeader, 1}, Cut{"HandMadeCodeLengthCode", handMadeHeader, 5},
                      Cut{"HandMadeCodeLengths", handMadeHeader, 100}, Cut{"HandMadeData", handMadeHeader, 211},
                      Cut{"DynamicHeader", inflate_test::dynamicVector, 12},
                      Cut{"DynamicHeaderLate", inflate_test::dynamicVector, 40},
                      Cut{"DynamicData", inflate_test::dynamicVector, 200},
                      Cut{"DynamicDataLate", inflate_test::dynamicVector, 390},
                      Cut{"FixedData", inflate_test::fixedVector, 300},
                      Cut{"BetweenBlocks", inflate_test::multiBlockVector, 300}),
    [](const ::testing::TestParamInfo<Cut>& info) { return info.param.name; });

struct Vector {
    std::string name;
    Bytes (*vector)();
};

class DeflateVectors : public ::testing::TestWithParam<std::tuple<Vector, std::uint32_t>> {};

// The three streams are different encodings of one text, so a single expected value serves them
// all.
TEST_P(DeflateVectors, DecodeToTheirText) {
    auto inflated = inflate(std::get<0>(GetParam()).vector(), std::get<1>(GetParam()));
    EXPECT_EQ(inflated->output.bytes, inflate_test::vectorText());
    EXPECT_EQ(inflated->result, inflate_test::vectorText().size());
    // One flush is expected for MultiBlock too: it belongs to the end of the stream, not to the
    // end of a block.
    EXPECT_EQ(inflated->output.flushes, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Zlib, DeflateVectors,
    ::testing::Combine(::testing::Values(Vector{"Dynamic", inflate_test::dynamicVector},
                                         Vector{"Fixed", inflate_test::fixedVector},
                                         Vector{"MultiBlock", inflate_test::multiBlockVector}),
                       ::testing::Values(0u, 1u, 7u)),
    [](const ::testing::TestParamInfo<std::tuple<Vector, std::uint32_t>>& info) {
        return std::get<0>(info.param).name + "_Fragment" + std::to_string(std::get<1>(info.param));
    });

// Text-like data with repeats near and far, deflated by Python's zlib at
// each level; both are made at build time (deflate_vectors.cmake).
class DeflatePythonRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(DeflatePythonRoundTrip, LargeData) {
    const std::string stem = std::string(SFX_DEFLATE_VECTORS_DIR) + "/level-" + std::to_string(GetParam());
    const Bytes data = test::legacy::readFile(stem + ".data");
    // 4093 does not divide the window size, so the ends of reads fall at changing places in the
    // window.
    auto inflated = inflate(test::legacy::readFile(stem + ".deflate"), 4093);
    ASSERT_EQ(inflated->output.bytes.size(), data.size());
    EXPECT_TRUE(inflated->output.bytes == data);
    // Leaves out the last write, which holds the rest. Comparing i + 1 also keeps an empty list
    // from wrapping below zero.
    for (std::size_t i = 0; i + 1 < inflated->output.writes.size(); ++i) {
        EXPECT_EQ(inflated->output.writes[i], 32768u);
    }
}

// Level 0 makes zlib send stored blocks; the others compress.
INSTANTIATE_TEST_SUITE_P(Levels, DeflatePythonRoundTrip, ::testing::Values(0, 1, 6, 9));

TEST(DeflateDecompressor, ResultCountsOnlyItsOwnBytes) {
    RecordingOutput output;
    // Six bytes are in the output beforehand, so a result taken from the output's total size would
    // be 6 too high.
    output.bytes = text("prefix");
    FragmentInput input(inflate_test::dynamicVector());
    algorithm::zip::DeflateDecompressor decompressor;
    EXPECT_EQ(decompressor.process(input, output), inflate_test::vectorText().size());
}

TEST(DeflateDecompressor, PartialProcessingIsNotImplemented) {
    RecordingOutput output;
    FragmentInput input(inflate_test::dynamicVector());
    algorithm::zip::DeflateDecompressor decompressor;
    try {
        decompressor.process(input, output, 10);
        FAIL() << "no exception";
    } catch (const stream::Exception& e) {
        // The call ends in the default of stream::Transform, hence a stream::Exception here, where
        // faults in the data give an algorithm::Exception.
        EXPECT_EQ(e.message(), "stream transform does not implement partial stream processing");
    }
}

}  // namespace
