/*
 * Checks the conversion between a four-character code and a 32-bit value whose highest byte is the
 * first character. The value comes from a string or from a stream through read(), and write()
 * gives the same bytes back in order. Short codes are filled up with blanks, but a stream with
 * fewer than four bytes is refused.
 */
#include "engine/os_type.h"

#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;

struct TextCase {
    const char* name;
    std::string text;
    std::uint32_t value;
};

class OSTypeFromText : public testing::TestWithParam<TextCase> {};

TEST_P(OSTypeFromText, Value) {
    EXPECT_EQ(format::data::OSType(GetParam().text).value(), GetParam().value);
}

// "ab" becomes 61 62 20 20, and "abcdef" keeps its first four characters. In the last row 0x80 and
// 0xFF must not be sign-extended where char is signed. Its literal is split because a and b are
// hex digits and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, OSTypeFromText,
    testing::Values(TextCase{"unset", "????", 0x3F3F3F3F}, TextCase{"short", "ab", 0x61622020},
                    TextCase{"long", "abcdef", 0x61626364}, TextCase{"empty", "", 0x20202020},
                    TextCase{"highBytes", "\x80\xFF" "ab", 0x80FF6162}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(OSType, DefaultIsUnsetAndRecordBasics) {
    format::data::OSType type;
    EXPECT_EQ(type.value(), 0x3F3F3F3Fu);
    EXPECT_TRUE(type.isValid());
    EXPECT_EQ(type.size(), 4u);
}

struct ReadCase {
    const char* name;
    Bytes bytes;
    std::uint32_t fragment;
    std::uint32_t value;
};

class OSTypeRead : public testing::TestWithParam<ReadCase> {};

TEST_P(OSTypeRead, Value) {
    const ReadCase& c = GetParam();
    test::MemoryInput input(c.bytes, c.fragment);
    format::data::OSType type;
    type.read(input, true);
    EXPECT_EQ(type.value(), c.value);
    // Four bytes are consumed even when a zero ends the code early or a fifth byte follows.
    EXPECT_EQ(input.tell(), 4u);
}

// In 41 00 43 44 the zero also discards the two bytes after it, which leaves 41 and three blanks,
// 0x41202020.
INSTANTIATE_TEST_SUITE_P(
    Cases, OSTypeRead,
    testing::Values(ReadCase{"text", {0x54, 0x45, 0x58, 0x54}, 0, 0x54455854},
                    ReadCase{"zeroEndsTheCode", {0x41, 0x00, 0x43, 0x44}, 0, 0x41202020},
                    ReadCase{"inFragments", {0x54, 0x45, 0x58, 0x54}, 1, 0x54455854},
                    ReadCase{"highBytes", {0x80, 0x81, 0xFE, 0xFF, 0x00}, 0, 0x8081FEFF}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(OSType, WriteGivesTheFourBytesBack) {
    test::MemoryInput input({0x54, 0x45, 0x58, 0x54});
    format::data::OSType type;
    type.read(input, false);
    test::MemoryOutput output;
    type.write(output);
    EXPECT_EQ(output.bytes, (Bytes{0x54, 0x45, 0x58, 0x54}));
}

TEST(OSType, ShortInputIsRefused) {
    for (std::uint32_t fragment : {0u, 2u}) {
        test::MemoryInput input(Bytes{1, 2, 3}, fragment);  // three bytes left
        format::data::OSType type;
        try {
            type.read(input, true);
            ADD_FAILURE() << "no exception";
        } catch (const format::Exception& e) {
            EXPECT_EQ(e.module(), "format");
            EXPECT_EQ(e.message(),
                      "format::data::OSType::read() cannot read from a stream with fewer than "
                      "four characters");
        }
    }
}

}  // namespace
