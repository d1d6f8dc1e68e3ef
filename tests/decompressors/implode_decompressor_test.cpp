// Explode on hand-made streams: both dictionaries, with and without the
// literal tree, the zero-filled fresh window, the longest matches and
// largest distances, the window's writes, bad trees and bad codes.
#include "decompressors/implode_decompressor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "decompressors/bit_writer_support.h"
#include "support/write_log_output.h"
#include "engine/exceptions.h"

namespace {

using algorithm::zip::ImplodeDecompressor;
using test::legacy::BitWriter;
using test::WriteLogOutput;
using Bytes = std::vector<std::uint8_t>;

// Tree descriptions in which every symbol has the same length, so that
// symbol i has the code i: 64 codes of 6 bits, 256 of 8 bits.
const Bytes kFlat64 = {3, 0xF5, 0xF5, 0xF5, 0xF5};
// The leading byte is one less than the number of run bytes after it. A run byte holds the number
// of symbols less one in its high half and their code length less one in its low half, so 0xF7
// stands for 16 symbols of 8 bits, and 16 such bytes cover 256.
const Bytes kFlat256 = {15,   0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7,
                        0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7};

// The coded data of one entry, written with the trees above.
class Stream {
public:
    Stream(bool literalTree, bool largeDictionary)
        : literalTree_(literalTree), largeDictionary_(largeDictionary) {}

    // A 1 bit announces a literal. With a literal tree the byte goes out as its code, which in the
    // flat tree equals the byte value; without one it follows as 8 plain bits.
    Stream& literal(std::uint8_t byte) {
        bits_.put(1, 1);
        if (literalTree_) {
            bits_.putInvertedCode(byte, 8);
        } else {
            bits_.put(byte, 8);
        }
        return *this;
    }
    Stream& literals(const Bytes& bytes) {
        for (std::uint8_t b : bytes) literal(b);
        return *this;
    }
    // distance 1..4096 or 8192, length 2 (3 with a literal tree) to 320 (321).
    Stream& match(std::uint32_t distance, std::uint32_t length) {
        // The low bits of distance - 1 are stored plainly, and the rest is a symbol of the
        // distance tree, which has to stay below 64. For 8192 with the large dictionary, d = 8191
        // splits into 127 and symbol 63.
        std::uint32_t lowBits = largeDictionary_ ? 7 : 6;
        std::uint32_t d = distance - 1;
        bits_.put(0, 1).put(d & ((1u << lowBits) - 1), lowBits);
        bits_.putInvertedCode(d >> lowBits, 6);
        // Lengths are stored less the shortest match, so a smaller length would wrap around.
        // Symbol 63 means that 8 more bits follow, even when they are zero: length 65 without a
        // literal tree gives l = 63 and extra 0, and length 320 gives l = 318 and extra 255, the
        // largest that fits.
        std::uint32_t l = length - (literalTree_ ? 3 : 2);
        if (l < 63) {
            bits_.putInvertedCode(l, 6);
        } else {
            bits_.putInvertedCode(63, 6).put(l - 63, 8);
        }
        return *this;
    }
    BitWriter& bits() { return bits_; }

    // The tree descriptions followed by the bit stream.
    Bytes bytes() const {
        // The order is fixed: the literal tree if there is one, then the length tree, then the
        // distance tree. The last two are the same flat description here.
        Bytes out = literalTree_ ? kFlat256 : Bytes{};
        out.insert(out.end(), kFlat64.begin(), kFlat64.end());
        out.insert(out.end(), kFlat64.begin(), kFlat64.end());
        Bytes coded = bits_.bytes();
        out.insert(out.end(), coded.begin(), coded.end());
        return out;
    }

private:
    bool literalTree_;
    bool largeDictionary_;
    BitWriter bits_;
};

Bytes history(std::size_t n) {
    Bytes bytes(n);
    // i * 13 alone would repeat every 256 bytes; i / 251 shifts each repetition, so that a copy
    // from a wrong distance shows. Index 0 holds 0 and index 256 holds 1.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The output belongs to the caller, who can check its writes and flushes afterwards. The returned
// count is compared with what really arrived, so it must include bytes written beyond count.
Bytes expand(const Bytes& data, bool literalTree, bool largeDictionary, std::uint64_t count,
             WriteLogOutput& output) {
    test::MemoryInput input(data);
    ImplodeDecompressor decompressor(literalTree, largeDictionary);
    std::uint64_t written = decompressor.process(input, output, count);
    EXPECT_EQ(written, output.bytes.size());
    return output.bytes;
}

// count is what process is asked for, and expected is what comes out; the two differ where a match
// runs past count.
struct Case {
    const char* name;
    bool literalTree;
    bool largeDictionary;
    std::function<void(Stream&)> body;
    std::uint64_t count;
    Bytes expected;
};

// Without this, GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    const Bytes h4096 = history(4096);
    // The bodies run long after this function has returned, so they capture the histories by
    // value; a reference would dangle.
    const Bytes h8192 = history(8192);
    // A match may start before the first output byte, and the window supplies zeros there: after
    // 'p', 'q', distance 4 yields 0, 0 and then the two literals. A match is also never cut at
    // count: with count 5, one literal and a match of 10 give 11 bytes. At the window edge, 8190
    // literals and a match at distance 8190 copy from the first byte on while the output passes
    // position 8192.
    return {
        {"LiteralsWithoutATree", false, false, [](Stream& s) { s.literals({'a', 'b'}); }, 2,
         {'a', 'b'}},
        {"LiteralsWithATree", true, true, [](Stream& s) { s.literals({'x', 0, 0xFF}); }, 3,
         {'x', 0, 0xFF}},
        {"MatchAtTheStartGivesZeros", false, false, [](Stream& s) { s.match(5, 4); }, 4,
         Bytes(4, 0)},
        {"MatchReachingBeforeTheStart", true, true,
         [](Stream& s) { s.literals({'p', 'q'}).match(4, 4); }, 6, {'p', 'q', 0, 0, 'p', 'q'}},
        {"RunOfTheLastByte", false, true, [](Stream& s) { s.literal('a').match(1, 10); }, 11,
         Bytes(11, 'a')},
        // Length symbol 63 and 8 more bits: 65 + 255 without a literal tree,
        // 66 + 255 with one.
        {"LongestMatchWithoutALiteralTree", false, false,
         [](Stream& s) { s.literal('q').match(1, 320); }, 321, Bytes(321, 'q')},
        {"LongestMatchWithALiteralTree", true, false,
         [](Stream& s) { s.literal('q').match(1, 321); }, 322, Bytes(322, 'q')},
        {"LengthSymbol63WithZeroExtraBits", false, false,
         [](Stream& s) { s.literal('r').match(1, 65); }, 66, Bytes(66, 'r')},
        // 64 * 63 + 1 + 63 and 128 * 63 + 1 + 127.
        {"LargestDistanceSmallDictionary", false, false,
         [h4096](Stream& s) { s.literals(h4096).match(4096, 3); }, 4099,
         concat(h4096, {h4096[0], h4096[1], h4096[2]})},
        {"LargestDistanceLargeDictionary", true, true,
         [h8192](Stream& s) { s.literals(h8192).match(8192, 3); }, 8195,
         concat(h8192, {h8192[0], h8192[1], h8192[2]})},
        {"MatchAcrossTheWindowEdge", false, true,
         [h8192](Stream& s) { s.literals(Bytes(h8192.begin(), h8192.end() - 2)).match(8190, 6); },
         8196, concat(Bytes(h8192.begin(), h8192.end() - 2), {h8192[0], h8192[1], h8192[2],
                                                              h8192[3], h8192[4], h8192[5]})},
        {"MatchLongerThanWhatRemainsIsCopiedInFull", false, false,
         [](Stream& s) { s.literal('a').match(1, 10); }, 5, Bytes(11, 'a')},
        {"CountZeroReadsOnlyTheTrees", true, false, [](Stream&) {}, 0, {}},
    };
}

class ImplodeCase : public testing::TestWithParam<Case> {};

TEST_P(ImplodeCase, Expands) {
    const Case& c = GetParam();
    Stream stream(c.literalTree, c.largeDictionary);
    c.body(stream);
    WriteLogOutput output;
    EXPECT_EQ(expand(stream.bytes(), c.literalTree, c.largeDictionary, c.count, output),
              c.expected);
    // One flush per process call is expected in each case, including the one with count 0.
    EXPECT_EQ(output.flushes, 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, ImplodeCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ImplodeDecompressor, ExactlyOneWindowIsWrittenWholeThenNothing) {
    Bytes data = history(ImplodeDecompressor::kWindowSize);
    Stream stream(false, true);
    stream.literals(data);
    WriteLogOutput output;
    EXPECT_EQ(expand(stream.bytes(), false, true, data.size(), output), data);
    // The full window goes out in one write, and the closing write still happens although nothing
    // is left, with length 0.
    EXPECT_EQ(output.writes, (std::vector<std::uint32_t>{ImplodeDecompressor::kWindowSize, 0}));
}

TEST(ImplodeDecompressor, CountZeroWritesNothingOnce) {
    WriteLogOutput output;
    // The result is not needed here, but expand still checks that the returned count matches the
    // empty output.
    expand(Stream(false, false).bytes(), false, false, 0, output);
    EXPECT_EQ(output.writes, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(output.flushes, 1);
}

TEST(ImplodeDecompressor, LastCodeShorterThanTheLookupAtTheEndOfTheData) {
    // Length tree: symbol 0 has a 1-bit code, the others 7 bits, so the
    // lookup takes 7 bits; the stream's last code is that 1-bit one, and
    // the lookup reaches past the data.
    Bytes data = {4, 0x00, 0xF6, 0xF6, 0xF6, 0xE6};
    // The distance tree. No literal tree precedes the length tree, because the decompressor is
    // created without one.
    data.insert(data.end(), kFlat64.begin(), kFlat64.end());
    BitWriter bits;
    bits.put(1, 1).put('a', 8);                                  // literal 'a'
    bits.put(0, 1).put(0, 6).putInvertedCode(0, 6).putInvertedCode(0, 1);  // match 1, 2
    Bytes coded = bits.bytes();
    // The literal takes 9 bits and the match 14, 23 in all, which leaves one padding bit. The
    // 7-bit lookup for the last code starts at bit 22 and so finds 2 bits of data. A longer stream
    // would no longer test this.
    ASSERT_EQ(coded.size(), 3u);
    data.insert(data.end(), coded.begin(), coded.end());
    WriteLogOutput output;
    EXPECT_EQ(expand(data, false, false, 3, output), (Bytes{'a', 'a', 'a'}));
}

// Named mutations of the tree descriptions, and streams with codes that
// the trees do not have.
struct Failure {
    const char* name;
    bool literalTree;
    Bytes data;
    std::string module;
    std::string message;
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

std::vector<Failure> failures() {
    // Joins the parts in the order in which they are read; literal stays empty when the case has
    // no literal tree.
    auto trees = [](const Bytes& literal, const Bytes& length, const Bytes& distance,
                    const Bytes& coded) {
        return concat(concat(concat(literal, length), distance), coded);
    };
    const Bytes literal255 = {15,   0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7,
                              0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xF7, 0xE7};
    // Announces 17 run bytes but brings 16, so the first byte of the length tree is taken as the
    // 17th and pushes the count beyond 256.
    const Bytes literal257 = concat({16}, Bytes(kFlat256.begin() + 1, kFlat256.end()));
    // 256 codes of 9 bits and 64 of 7 bits leave half of each code space
    // unused: those codes are invalid.
    const Bytes literalHalf = {15,   0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8,
                               0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8, 0xF8};
    const Bytes half64 = {3, 0xF6, 0xF6, 0xF6, 0xF6};
    const Bytes flat64 = kFlat64;
    BitWriter badLiteral, badDistance, badLength;
    // The 256 codes of 9 bits are 0 to 255, so 300 belongs to no symbol.
    badLiteral.put(1, 1).putInvertedCode(300, 9);
    // A match flag, 6 low distance bits, then a 7-bit code above the 64 that half64 assigns (0 to
    // 63).
    badDistance.put(0, 1).put(0, 6).putInvertedCode(100, 7);
    // The distance code 0 is valid here, so that decoding gets as far as the unassigned length
    // code 127.
    badLength.put(0, 1).put(0, 6).putInvertedCode(0, 7).putInvertedCode(127, 7);
    const char* m = "ImplodeDecompressor";
    // Trees are read in sequence, so a missing one fails under its own name: with a single flat64
    // the length tree is satisfied and the distance tree finds no data. In the last case the byte
    // 0xFF holds a literal flag and 7 of the 8 literal bits.
    return {
        {"LiteralTreeShort", true, trees(literal255, flat64, flat64, {}), m, "bad literal tree"},
        {"LiteralTreeLong", true, trees(literal257, flat64, flat64, {}), m, "bad literal tree"},
        {"LengthTreeShort", false, trees({}, {3, 0xF5, 0xF5, 0xF5, 0xE5}, flat64, {}), m,
         "bad length tree"},
        {"LengthTreeLong", false, trees({}, {4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}, flat64, {}), m,
         "bad length tree"},
        {"DistanceTreeShort", false, trees({}, flat64, {3, 0xF5, 0xF5, 0xF5, 0xE5}, {}), m,
         "bad distance tree"},
        {"DistanceTreeMissing", false, flat64, m, "bad distance tree"},
        {"NoTreesAtAll", true, {}, m, "bad literal tree"},
        {"LiteralCodeNotInTheTree", true, trees(literalHalf, flat64, flat64, badLiteral.bytes()),
         m, "bad literal code"},
        {"DistanceCodeNotInTheTree", false, trees({}, flat64, half64, badDistance.bytes()), m,
         "bad distance code"},
        {"LengthCodeNotInTheTree", false, trees({}, half64, half64, badLength.bytes()), m,
         "bad length code"},
        {"EndOfDataBeforeTheCount", false, trees({}, flat64, flat64, {0xFF}), m,
         "unexpected end of compressed data"},
    };
}

class ImplodeFailure : public testing::TestWithParam<Failure> {};

TEST_P(ImplodeFailure, Throws) {
    const Failure& c = GetParam();
    test::MemoryInput input(c.data);
    WriteLogOutput output;
    // The small dictionary matches the 6 low distance bits written into the bad streams.
    ImplodeDecompressor decompressor(c.literalTree, false);
    try {
        // The count must be above zero, or the cases with bad codes would end before reading one.
        decompressor.process(input, output, 10);
        ADD_FAILURE() << "no exception";
    } catch (const algorithm::Exception& e) {
        EXPECT_EQ(e.module(), c.module);
        EXPECT_EQ(e.message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ImplodeFailure, testing::ValuesIn(failures()),
                         [](const testing::TestParamInfo<Failure>& info) {
                             return info.param.name;
                         });

TEST(ImplodeDecompressor, OversubscribedTreeFailsInTheTableBuilder) {
    // 64 codes of 1 bit cannot exist.
    Bytes data = concat({3, 0xF0, 0xF0, 0xF0, 0xF0}, kFlat64);
    test::MemoryInput input(data);
    WriteLogOutput output;
    ImplodeDecompressor decompressor(false, false);
    try {
        // Count 0 is enough, because the tables are built from the trees before it matters how
        // much output is wanted.
        decompressor.process(input, output, 0);
        ADD_FAILURE() << "no exception";
    } catch (const algorithm::Exception& e) {
        // The exception comes from huft_build and passes through unchanged, so the module is not
        // "ImplodeDecompressor" as it is for the decompressor's own errors.
        EXPECT_EQ(e.module(), "algorithm");
        EXPECT_NE(e.message().find("algorithm::zip::huft_build()"), std::string::npos);
    }
}

}  // namespace
