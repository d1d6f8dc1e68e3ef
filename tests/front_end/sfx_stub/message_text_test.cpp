/*
 * Checks how sfx::brokenIntoLines puts newlines into a text so that no run without a blank is
 * longer than a given width. A table of BreakCase rows feeds one parameterized test, which
 * compares the whole result, newlines included. The rows fix where a break may fall: after a path
 * separator if one lies within the width, else between two characters.
 */
#include "front_end/sfx_stub/message_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct BreakCase {
    const char* name;
    std::string text;
    // Counted in characters, not bytes: at width 2, five two-byte letters give lines of four, four
    // and two bytes.
    std::size_t width;
    std::string broken;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class MessageLines : public ::testing::TestWithParam<BreakCase> {};

TEST_P(MessageLines, StayWithinTheWidth) {
    EXPECT_EQ(sfx::brokenIntoLines(GetParam().text, GetParam().width), GetParam().broken);
}

const std::string kCyrillic = "\xD0\xAB";  // Ы, two bytes

std::string times(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// In AfterASeparator, "C:\out\" takes 7 columns and "folder\" would make it 14, over 12, so the
// break comes after the backslash. Blanks and newlines restart the count, which is why "xy uvwxyz"
// at width 3 is cut only inside its second word.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageLines,
    ::testing::Values(
        BreakCase{"Short", "Bad data exception: CRC mismatch.", 60, "Bad data exception: CRC mismatch."},
        BreakCase{"ExactlyTheWidth", "abcdef", 6, "abcdef"},
        // Blanks are the message box's to break at.
        BreakCase{"WordsWithinTheWidth", "one two three", 5, "one two three"},
        BreakCase{"AfterASeparator", "C:\\out\\folder\\name.txt", 12, "C:\\out\\\nfolder\\\nname.txt"},
        BreakCase{"SlashesToo", "a/b/c/d/e", 4, "a/b/\nc/d/\ne"},
        BreakCase{"NoSeparatorInsideTheWidth", "abcdefghij", 4, "abcd\nefgh\nij"},
        BreakCase{"BetweenCharactersNotBytes", times(kCyrillic, 5), 2,
                  kCyrillic + kCyrillic + "\n" + kCyrillic + kCyrillic + "\n" + kCyrillic},
        BreakCase{"EachWordOfEachLine", "abcdef\nxy uvwxyz", 3, "abc\ndef\nxy uvw\nxyz"},
        BreakCase{"EntryNameOf255", "entry " + std::string(255, 'n') + ", method 8", 60,
                  "entry " + std::string(60, 'n') + "\n" + std::string(60, 'n') + "\n" + std::string(60, 'n') +
                      "\n" + std::string(60, 'n') + "\n" + std::string(15, 'n') + ", method 8"}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

}  // namespace
