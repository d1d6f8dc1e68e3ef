// Unshrink on hand-made code streams: the first code, the code not yet
// defined, widening, partial clearing, a full table and corrupt streams.
#include "decompressors/shrink_decompressor.h"

#include <gtest/gtest.h>

#include <string>

#include "decompressors/bit_writer_support.h"
#include "support/write_log_output.h"
#include "engine/exceptions.h"

namespace {

using test::legacy::BitWriter;
using test::WriteLogOutput;
using Bytes = std::vector<std::uint8_t>;

// A code stream: codes with the width each is sent in.
struct Code {
    std::uint32_t value;
    unsigned width;
};

Bytes codeStream(const std::vector<Code>& codes) {
    BitWriter bits;
    for (const Code& code : codes) bits.put(code.value, code.width);
    return bits.bytes();
}

std::vector<Code> nineBit(std::initializer_list<std::uint32_t> codes) {
    std::vector<Code> result;
    for (std::uint32_t c : codes) result.push_back({c, 9});
    return result;
}

std::string expand(const Bytes& stream, std::uint64_t count, WriteLogOutput& output) {
    test::MemoryInput input(stream);
    algorithm::zip::ShrinkDecompressor decompressor;
    std::uint64_t written = decompressor.process(input, output, count);
    EXPECT_EQ(written, output.bytes.size());
    return std::string(output.bytes.begin(), output.bytes.end());
}

std::string expand(const std::vector<Code>& codes) {
    WriteLogOutput output;
    Bytes stream = codeStream(codes);
    return expand(stream, stream.size(), output);
}

struct Case {
    const char* name;
    std::vector<Code> codes;
    std::string expected;
};

std::vector<Case> cases() {
    return {
        {"SingleBytes", nineBit({'a', 'b', 'c'}), "abc"},
        {"DefinedCodes", nineBit({'a', 'b', 257, 258}), "ab" "ab" "ba"},
        // 257 is the next free code when it comes: "a" followed by its own
        // first byte.
        {"CodeEqualToTheNextFreeCode", nineBit({'a', 257, 258}), "aaaaaa"},
        {"WideningTakesEffectAtTheNextCode",
         {{'a', 9}, {256, 9}, {1, 9}, {'b', 10}, {257, 10}, {256, 10}, {1, 10}, {'c', 11}},
         "abab" "c"},
        {"UnknownSubCodesAreIgnored", nineBit({'a', 256, 7, 'b'}), "ab"},
        // 260 = 257 + d extends 257, so the clear keeps 257 and frees 258 to
        // 260; 258 is then the lowest free code, and 260 after it.
        {"PartialClearFreesTheLeaves",
         nineBit({'a', 'b', 'c', 257, 'd', 256, 2, 257, 258, 260}), "abcabd" "ab" "da" "dad"},
        // After the first clear 259 is reused with the prefix 260, a higher
        // code: the second clear meets the child before its parent, and
        // must still keep 260 and, through it, 257.
        {"PartialClearKeepsParentsOfLowerCodes",
         nineBit({'a', 'b', 'c', 257, 'x', 260, 'y', 256, 2, 260, 'z', 256, 2, 260, 257}),
         "abcabxabxy" "abxz" "abxab"},
        {"PartialClearOfANewTable", nineBit({'a', 256, 2, 'b', 257}), "abab"},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ShrinkCase : public testing::TestWithParam<Case> {};

TEST_P(ShrinkCase, Expands) { EXPECT_EQ(expand(GetParam().codes), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Streams, ShrinkCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ShrinkDecompressor, FirstCodeMissing) {
    for (std::uint64_t size : {0u, 1u}) {
        SCOPED_TRACE(size);
        WriteLogOutput output;
        try {
            expand(Bytes{0x61, 0x00}, size, output);
            ADD_FAILURE() << "no exception";
        } catch (const algorithm::Exception& e) {
            EXPECT_EQ(e.module(), "ShrinkDecompressor");
            EXPECT_EQ(e.message(), "end of stream reading the first code");
        }
    }
}

TEST(ShrinkDecompressor, ReadsNoByteBeyondTheCount) {
    // Two codes in 18 bits; the count of 2 bytes leaves the second one out.
    Bytes stream = codeStream(nineBit({'a', 'b'}));
    WriteLogOutput shortened, whole;
    EXPECT_EQ(expand(stream, 2, shortened), "a");
    EXPECT_EQ(expand(stream, stream.size(), whole), "ab");
}

TEST(ShrinkDecompressor, FirstByteGoesAloneThenOneWritePerString) {
    WriteLogOutput output;
    Bytes stream = codeStream(nineBit({'a', 'b', 257}));
    expand(stream, stream.size(), output);
    EXPECT_EQ(output.writes, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(output.flushes, 1);
}

TEST(ShrinkDecompressor, FullTableMakesNoEntriesUntilAClear) {
    // The first 'a' and 7935 more define 257..8191 as "aa"; the table is
    // then full, so the 'b' defines nothing.  After widening to 13 bits
    // code 8191 still reads "aa"; a clear frees every code (none extends
    // another), so that 257 becomes "bc".
    std::vector<Code> codes(7936, Code{'a', 9});
    codes.push_back({'b', 9});
    unsigned width = 9;
    for (; width < 13; ++width) {
        codes.push_back({256, width});
        codes.push_back({1, width});
    }
    for (std::uint32_t c : {8191u, 'b' + 0u, 256u, 2u, 'c' + 0u, 257u}) codes.push_back({c, width});
    EXPECT_EQ(expand(codes), std::string(7936, 'a') + "b" + "aa" + "b" + "c" + "bc");
}

TEST(ShrinkDecompressor, WideningBeyondThirteenBitsIsCorrupt) {
    std::vector<Code> codes{{'a', 9}};
    for (unsigned width = 9; width <= 13; ++width) {
        codes.push_back({256, width});
        codes.push_back({1, width});
    }
    codes.push_back({'b', 13});
    EXPECT_THROW(expand(codes), algorithm::Exception);
}

TEST(ShrinkDecompressor, EndlessChainIsCorrupt) {
    // 300 is never defined, and the previous code it falls back on is 300
    // itself: its string would never end.
    EXPECT_THROW(expand(nineBit({300, 300})), algorithm::Exception);
}

TEST(ShrinkDecompressor, UndefinedCodeAboveTheNextFreeOne) {
    // 400 is not defined: it decodes like the code being defined, the
    // previous string plus its first byte.
    EXPECT_EQ(expand(nineBit({'x', 'y', 400})), "xyyy");
}

}  // namespace
