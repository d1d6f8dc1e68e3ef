// Unreduce on hand-made streams: the escape byte, matches of each factor,
// follower sets, the window's writes and the end of the data.
#include "decompressors/reduce_decompressor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "decompressors/bit_writer_support.h"
#include "support/write_log_output.h"
#include "engine/exceptions.h"

namespace {

using test::legacy::BitWriter;
using test::WriteLogOutput;
using Bytes = std::vector<std::uint8_t>;

// Follower sets by byte value; the others are empty.
using Sets = std::map<int, Bytes>;

// The follower sets, for the byte values 255 down to 0: a 6-bit size, then
// the members, 8 bits each.
BitWriter withSets(const Sets& sets) {
    BitWriter bits;
    for (int x = 255; x >= 0; --x) {
        auto set = sets.find(x);
        if (set == sets.end()) {
            bits.put(0, 6);
        } else {
            bits.put(static_cast<std::uint32_t>(set->second.size()), 6);
            bits.putBytes(set->second);
        }
    }
    return bits;
}

// Bytes with no 144 among them, so that they stand for themselves.
Bytes history(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 140);
    return bytes;
}

Bytes repeat(const Bytes& pattern, std::size_t n) {
    Bytes bytes;
    while (bytes.size() < n) bytes.push_back(pattern[bytes.size() % pattern.size()]);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    int factor;
    Sets sets;
    Bytes body;  // bytes of the outer stage, each sent raw unless a set codes it
    std::function<void(BitWriter&)> coded;  // instead of body, when the sets are used
    std::uint64_t count;
    Bytes expected;
};

Bytes expand(const Case& c, WriteLogOutput& output) {
    BitWriter bits = withSets(c.sets);
    if (c.coded) {
        c.coded(bits);
    } else {
        bits.putBytes(c.body);
    }
    test::MemoryInput input(bits.bytes());
    algorithm::zip::ReduceDecompressor decompressor(c.factor);
    std::uint64_t written = decompressor.process(input, output, c.count);
    EXPECT_EQ(written, output.bytes.size());
    return output.bytes;
}

std::vector<Case> cases() {
    Bytes h4096 = history(4096);
    Bytes h1024 = history(1024);
    return {
        {"EscapeThenZeroIsTheByte144", 4, {}, {'A', 144, 0, 'B'}, nullptr, 3, {'A', 144, 'B'}},
        {"EscapeThenNonZeroStartsAMatch", 4, {}, {'a', 'b', 144, 0x01, 0x01}, nullptr, 6,
         {'a', 'b', 'a', 'b', 'a', 'b'}},
        // 144, 0x7F, 5, b: 127 + 5 + 3 = 135 bytes at distance b + 1.
        {"FactorOneLongMatch", 1, {}, {'x', 'y', 144, 0x7F, 0x05, 0x01}, nullptr, 137,
         repeat({'x', 'y'}, 137)},
        {"FactorFourLongMatch", 4, {}, {'z', 144, 0x0F, 0xFF, 0x00}, nullptr, 274,
         Bytes(274, 'z')},
        {"MatchAtTheStartGivesZeros", 4, {}, {144, 0x02, 0x09}, nullptr, 5, Bytes(5, 0)},
        {"MatchBeyondTheStartGivesZerosThenHistory", 4, {}, {'p', 'q', 144, 0x01, 0x03}, nullptr,
         6, {'p', 'q', 0, 0, 'p', 'q'}},
        {"MatchLongerThanWhatRemainsIsCopiedInFull", 4, {}, {'a', 144, 0x03, 0x00}, nullptr, 4,
         Bytes(7, 'a')},
        // V's high four bits are the distance's high bits: 15 * 256 + 255 + 1.
        {"LargestDistanceFactorFour", 4, {}, concat(h4096, {144, 0xF0, 0xFF}), nullptr, 4099,
         concat(h4096, {h4096[0], h4096[1], h4096[2]})},
        {"LargestDistanceFactorTwo", 2, {}, concat(h1024, {144, 0xC0, 0xFF}), nullptr, 1027,
         concat(h1024, {h1024[0], h1024[1], h1024[2]})},
        {"CountZeroReadsOnlyTheSets", 3, {{0, {'A'}}}, {}, nullptr, 0, {}},
        // The previous byte is 0 at the start; its set {Q} is used with a 0
        // flag and one index bit, then Q's empty set means a raw byte.
        {"SetOfSizeOneCostsAnIndexBit", 4, {{0, {'Q'}}}, {},
         [](BitWriter& b) { b.put(0, 1).put(0, 1).put('R', 8); }, 2, {'Q', 'R'}},
        {"FlagOneSendsARawByte", 4, {{0, {'Q'}}}, {},
         [](BitWriter& b) { b.put(1, 1).put('S', 8).put('T', 8); }, 2, {'S', 'T'}},
        {"IndexBeyondTheSetGivesZero", 4, {{0, {'A', 'B', 'C'}}}, {},
         [](BitWriter& b) { b.put(0, 1).put(3, 2).put(0, 1).put(2, 2); }, 2, {0, 'C'}},
        // 144 is sent raw from 0's set; 144's set codes the 0 after it; that 0
        // then selects 0's set again.
        {"BytesOfAnEscapeSelectTheNextSet", 4, {{0, {'A'}}, {144, {0}}}, {},
         [](BitWriter& b) { b.put(1, 1).put(144, 8).put(0, 1).put(0, 1).put(0, 1).put(0, 1); },
         2, {144, 'A'}},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReduceCase : public testing::TestWithParam<Case> {};

TEST_P(ReduceCase, Expands) {
    WriteLogOutput output;
    EXPECT_EQ(expand(GetParam(), output), GetParam().expected);
    EXPECT_EQ(output.flushes, 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReduceCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ReduceDecompressor, CountZeroWritesNothingOnce) {
    WriteLogOutput output;
    Case c{"", 1, {}, {}, nullptr, 0, {}};
    expand(c, output);
    EXPECT_EQ(output.writes, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(output.flushes, 1);
}

TEST(ReduceDecompressor, WritesWholeWindowsThenTheRest) {
    const std::uint32_t kWindow = algorithm::zip::ReduceDecompressor::kWindowSize;
    for (std::uint32_t extra : {0u, 5u}) {
        Bytes data = history(kWindow + extra);
        Case c{"", 4, {}, data, nullptr, data.size(), data};
        WriteLogOutput output;
        EXPECT_EQ(expand(c, output), data);
        EXPECT_EQ(output.writes, (std::vector<std::uint32_t>{kWindow, extra}));
    }
}

TEST(ReduceDecompressor, MatchesReachAcrossTheWindowEdge) {
    // A run that starts 2 bytes before the window's end and wraps round it.
    Bytes data = history(algorithm::zip::ReduceDecompressor::kWindowSize - 2);
    Bytes body = concat(data, {144, 0x0F, 0x20, 0x00});
    Bytes expected = concat(data, Bytes(15 + 0x20 + 3, data.back()));
    Case c{"", 4, {}, body, nullptr, expected.size(), expected};
    WriteLogOutput output;
    EXPECT_EQ(expand(c, output), expected);
}

// Streams that end before count bytes are made: the transform stops with an
// algorithm::Exception rather than taking the end as a set size, a byte or
// the previous byte.
struct Truncation {
    const char* name;
    std::size_t keepBytes;  // bytes of the stream kept
    std::uint64_t count;
};

void PrintTo(const Truncation& c, std::ostream* os) { *os << c.name; }

class ReduceTruncation : public testing::TestWithParam<Truncation> {};

TEST_P(ReduceTruncation, FailsAsCorruptData) {
    BitWriter bits = withSets({{'y', {'A', 'B'}}});
    bits.putBytes({'x', 144, 0x0F, 0x20});
    Bytes stream = bits.bytes();
    stream.resize(std::min(GetParam().keepBytes, stream.size()));
    test::MemoryInput input(stream);
    WriteLogOutput output;
    algorithm::zip::ReduceDecompressor decompressor(4);
    EXPECT_THROW(decompressor.process(input, output, GetParam().count), algorithm::Exception);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReduceTruncation,
    testing::Values(Truncation{"NoInputAtAll", 0, 0}, Truncation{"InsideTheSets", 10, 1},
                    Truncation{"InsideAnEscape", 200, 3},
                    Truncation{"BeforeTheCountIsReached", 200, 100}),
    [](const testing::TestParamInfo<Truncation>& info) { return info.param.name; });

}  // namespace
