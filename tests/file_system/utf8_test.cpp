/*
 * Checks the UTF-8 helpers in three ways: which byte sequences count as valid, how code points are
 * encoded, and how a name is measured and cut in the unit the platform limits names by.
 */
#include "file_system/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "file_system/platform.h"

namespace {

struct ValidityCase {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8Validity : public testing::TestWithParam<ValidityCase> {};

TEST_P(Utf8Validity, ShortestFormsOnly) { EXPECT_EQ(io::utf8::isValid(GetParam().text), GetParam().valid); }

// The invalid rows each break one rule. C0 AF is "/" spread over two bytes, ED A0 80 is the
// surrogate U+D800, and F4 90 80 80 lies one past U+10FFFF, the highest code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    testing::Values(ValidityCase{"empty", "", true},
                    ValidityCase{"ascii", "plain.txt", true},
                    ValidityCase{"twoBytes", "caf\xC3\xA9", true},
                    ValidityCase{"threeBytes", "\xE6\x97\xA5\xE6\x9C\xAC", true},
                    ValidityCase{"fourBytes", "\xF0\x9F\x98\x80", true},
                    ValidityCase{"highest", "\xF4\x8F\xBF\xBF", true},
                    ValidityCase{"beyondHighest", "\xF4\x90\x80\x80", false},
                    ValidityCase{"overlongSlash", "\xC0\xAF", false},
                    ValidityCase{"overlongThree", "\xE0\x80\xAF", false},
                    ValidityCase{"overlongFour", "\xF0\x80\x80\xAF", false},
                    ValidityCase{"surrogate", "\xED\xA0\x80", false},
                    ValidityCase{"loneContinuation", "\x80", false},
                    ValidityCase{"cutOff", "caf\xC3", false},
                    ValidityCase{"latin1", "caf\xE9", false},
                    ValidityCase{"leadF5", "\xF5\x80\x80\x80", false}),
    [](const testing::TestParamInfo<ValidityCase>& info) { return info.param.name; });

TEST(Utf8, AppendEncodesEachLength) {
    std::string text;
    // One code point for each length, from one byte to four.
    for (std::uint32_t codePoint : {0x41u, 0xE9u, 0x65E5u, 0x1F600u}) io::utf8::append(text, codePoint);
    EXPECT_EQ(text, "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
}

// Windows counts UTF-16 units (U+1F600 is two), POSIX bytes; a prefix ends
// between characters.
TEST(Utf8, UnitsAndPrefixesInThePlatformsUnit) {
    // Taken from the platform's own constant, so the expectations follow the unit and not the name
    // of the system.
    const bool utf16 = io::platform::kNameUnit == io::platform::NameUnit::utf16;
    const std::string text = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // 1 + 2 + 3 + 4 bytes
    EXPECT_EQ(io::utf8::units(text), utf16 ? 5u : 10u);
    EXPECT_EQ(io::utf8::prefixWithin(text, 0), 0u);
    // The limit is in the platform's units but the result in bytes. Two UTF-16 units hold A and é,
    // 3 bytes; two bytes hold only A, as é would end at byte 3.
    EXPECT_EQ(io::utf8::prefixWithin(text, 2), utf16 ? 3u : 1u);
    // The emoji needs units 4 and 5, so a limit of 4 must stop before it instead of splitting the
    // pair.
    EXPECT_EQ(io::utf8::prefixWithin(text, 4), utf16 ? 6u : 3u);
    EXPECT_EQ(io::utf8::prefixWithin(text, 5), utf16 ? 10u : 3u);
    EXPECT_EQ(io::utf8::prefixWithin(text, 9), utf16 ? 10u : 6u);
    EXPECT_EQ(io::utf8::prefixWithin(text, 100), 10u);
}

}  // namespace
