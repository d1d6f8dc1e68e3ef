// Deflate64 (Zip method 9): the 64 KiB window, length symbol 285 with 16
// extra bits and distance symbols 30 and 31, in hand-made fixed blocks and
// in 7-Zip's streams made at build time; each decoded from whole blocks
// (the fast loop) and from single bytes (the careful one).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "decompressors/deflate_decompressor.h"
#include "engine/exceptions.h"
#include "tests/decompressors/inflate_support.h"
#include "tests/decompressors/legacy_corpus_support.h"

namespace {

using algorithm::zip::DeflateDecompressor;
using inflate_test::BitWriter;
using inflate_test::Bytes;
using inflate_test::FragmentInput;
using inflate_test::RecordingOutput;
using inflate_test::fixedSymbol;

constexpr std::uint32_t kWindow = DeflateDecompressor::kWindowSize64;

std::unique_ptr<RecordingOutput> decode(const Bytes& data, std::uint32_t fragment,
                                        DeflateDecompressor::Variant variant = DeflateDecompressor::Variant::kDeflate64) {
    auto output = std::make_unique<RecordingOutput>();
    FragmentInput input(data, fragment);
    DeflateDecompressor(variant).process(input, *output);
    return output;
}

// A fixed block's pieces: literals, and matches given by their symbols and
// extra bits.
struct Stream {
    BitWriter bits;
    Stream() {
        bits.bits(1, 1);  // BFINAL
        bits.bits(1, 2);  // fixed codes
    }
    Stream& literals(const Bytes& bytes) {
        for (std::uint8_t b : bytes) fixedSymbol(bits, b);
        return *this;
    }
    Stream& match(unsigned lengthSymbol, std::uint32_t lengthExtra, unsigned lengthBits, unsigned distanceSymbol,
                  std::uint32_t distanceExtra, unsigned distanceBits) {
        fixedSymbol(bits, lengthSymbol);
        bits.bits(lengthExtra, lengthBits);
        bits.code(distanceSymbol, 5);
        bits.bits(distanceExtra, distanceBits);
        return *this;
    }
    Bytes finish() {
        fixedSymbol(bits, 256);
        return bits.finish();
    }
};

// Bytes that repeat no three-byte string within a window.
Bytes distinct(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    std::uint32_t state = seed;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

Bytes repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

struct Case {
    const char* name;
    Bytes stream;
    Bytes expected;
};

std::vector<Case> cases() {
    const Bytes distant = distinct(kWindow, 7);
    const Bytes nearEnd = distinct(kWindow - 2, 9);
    return {
        // 3 + 65,535: the longest match, longer than the window.
        {"LongestLength", Stream().literals({'x'}).match(285, 0xFFFF, 16, 0, 0, 0).finish(), repeat('x', 65539)},
        // Symbol 285 with extra 0 is the length 3, not Deflate's 258.
        {"Symbol285IsThree", Stream().literals({'a', 'b'}).match(285, 0, 16, 1, 0, 0).finish(),
         Bytes{'a', 'b', 'a', 'b', 'a'}},
        // Distance symbol 31 with all extra bits: 65,536 back.
        {"FarthestDistance", Stream().literals(distant).match(257, 0, 0, 31, 0x3FFF, 14).finish(),
         distant + slice(distant, 0, 3)},
        // Distance symbol 30 with none: 32,769 back.
        {"Distance30", Stream().literals(distant).match(258, 0, 0, 30, 0, 14).finish(),
         distant + slice(distant, kWindow - 32769, 4)},
        // Before the entry's first byte the window reads zeros.
        {"BeforeTheStartIsZeros", Stream().literals({'a'}).match(259, 0, 0, 31, 0x3FFF, 14).finish(),
         Bytes{'a'} + repeat(0, 5)},
        // A long match that starts 2 bytes before the first window's end
        // and fills the next one exactly, from distant back: it reads the
        // window being filled and the one written before.
        {"LongMatchThroughTwoWindows",
         Stream().literals(nearEnd).match(285, 0xFFFF, 16, 31, 0x3FFF - 100, 14).finish(),
         [&] {
             Bytes expected = nearEnd;
             for (std::uint32_t i = 0; i < 65538; ++i) expected.push_back(expected[expected.size() - 65436]);
             return expected;
         }()},
    };
}

class Deflate64Streams : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Deflate64Streams, DecodeAsWritten) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto output = decode(c.stream, GetParam());
        ASSERT_EQ(output->bytes.size(), c.expected.size());
        EXPECT_TRUE(output->bytes == c.expected);
        // The output sees whole windows, then the rest.
        for (std::size_t i = 0; i + 1 < output->writes.size(); ++i) EXPECT_EQ(output->writes[i], kWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(Fragments, Deflate64Streams, ::testing::Values(0u, 1u, 7u));

// The longest codes with the most extra bits: symbol 285 and distance
// symbol 31 with 15-bit codes take 15 + 16 + 15 + 14 bits, more than one
// refill of the fast loop holds, matches after matches.
TEST(Deflate64, LongestCodesWithTheMostExtraBits) {
    std::vector<unsigned> literalLengths(286, 0), distanceLengths(32, 0);
    literalLengths['A'] = 1;
    literalLengths[256] = 2;
    literalLengths[285] = 15;
    distanceLengths[0] = 1;
    distanceLengths[31] = 15;
    const std::vector<std::uint32_t> literalCodes = inflate_test::canonicalCodes(literalLengths);
    const std::vector<std::uint32_t> distanceCodes = inflate_test::canonicalCodes(distanceLengths);
    BitWriter bits;
    inflate_test::dynamicHeader(bits, true, 286, 32, inflate_test::plain(literalLengths) + inflate_test::plain(distanceLengths));
    bits.code(literalCodes['A'], 1);
    Bytes expected{'A'};
    for (int i = 0; i < 40; ++i) {
        // A long match at distance 1, then one 65,536 back (before the
        // entry's start at first: zeros).
        const bool distant = i % 2 == 1;
        bits.code(literalCodes[285], 15);
        bits.bits(1000 + i, 16);
        bits.code(distanceCodes[distant ? 31 : 0], distant ? 15 : 1);
        if (distant) bits.bits(0x3FFF, 14);
        for (std::uint32_t n = 0; n < 3u + 1000u + static_cast<unsigned>(i); ++n) {
            const std::size_t at = expected.size();
            expected.push_back(!distant ? expected[at - 1] : at >= 65536 ? expected[at - 65536] : 0);
        }
    }
    bits.code(literalCodes[256], 2);
    const Bytes stream = bits.finish();
    for (std::uint32_t fragment : {0u, 1u}) {
        auto output = decode(stream, fragment);
        ASSERT_EQ(output->bytes.size(), expected.size());
        EXPECT_TRUE(output->bytes == expected) << "fragment " << fragment;
    }
}

// Plain Deflate gives distance symbols 30 and 31 no meaning, and reads
// symbol 285 as 258 with no extra bits.
TEST(Deflate64, DeflateRefusesItsDistances) {
    const Bytes stream = Stream().literals(distinct(100, 3)).match(257, 0, 0, 30, 0, 14).finish();
    try {
        decode(stream, 0, DeflateDecompressor::Variant::kDeflate);
        FAIL() << "no exception";
    } catch (const algorithm::Exception& e) {
        EXPECT_EQ(e.message(), "bad code in Decompressor");
    }
}

TEST(Deflate64, DeflateReadsSymbol285As258) {
    // Deflate's 285 takes no extra bits: the next symbol is the distance.
    BitWriter bits;
    bits.bits(1, 1);
    bits.bits(1, 2);
    fixedSymbol(bits, 'q');
    fixedSymbol(bits, 285);
    bits.code(0, 5);
    fixedSymbol(bits, 256);
    auto output = decode(bits.finish(), 0, DeflateDecompressor::Variant::kDeflate);
    EXPECT_TRUE(output->bytes == repeat('q', 259));
}

// A stream cut anywhere fails, in either loop, and hands out no byte
// decoded from bits the input did not hold.
TEST(Deflate64, CutStreamsFail) {
    const Bytes whole = cases()[5].stream;
    for (std::size_t cut : {std::size_t{1}, whole.size() / 2, whole.size() - 20, whole.size() - 1}) {
        for (std::uint32_t fragment : {0u, 1u}) {
            SCOPED_TRACE(cut);
            RecordingOutput output;
            FragmentInput input(slice(whole, 0, cut), fragment);
            EXPECT_THROW(DeflateDecompressor(DeflateDecompressor::Variant::kDeflate64).process(input, output),
                         algorithm::Exception);
        }
    }
}

// One decompressor serves entry after entry: each starts with a window of
// zeros again.
TEST(Deflate64, EachEntryStartsAfresh) {
    DeflateDecompressor decompressor(DeflateDecompressor::Variant::kDeflate64);
    for (const Case& c : {cases()[2], cases()[4]}) {
        RecordingOutput output;
        FragmentInput input(c.stream);
        decompressor.process(input, output);
        EXPECT_TRUE(output.bytes == c.expected) << c.name;
    }
}

// 7-Zip's Deflate64 at several levels, with repeats up to 64 KiB back and
// runs longer than a window (made at build time, deflate_vectors.cmake).
class Deflate64SevenZip : public ::testing::TestWithParam<int> {};

TEST_P(Deflate64SevenZip, LargeData) {
    const std::string stem = std::string(SFX_DEFLATE64_VECTORS_DIR) + "/level-" + std::to_string(GetParam());
    const Bytes data = test::legacy::readFile(stem + ".data");
    const Bytes stream = test::legacy::readFile(stem + ".deflate64");
    for (std::uint32_t fragment : {0u, 1u, 4093u}) {
        auto output = decode(stream, fragment);
        ASSERT_EQ(output->bytes.size(), data.size());
        EXPECT_TRUE(output->bytes == data) << "fragment " << fragment;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Deflate64SevenZip, ::testing::Values(1, 5, 9));

}  // namespace
