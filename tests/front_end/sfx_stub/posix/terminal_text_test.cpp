// Text on a terminal line: the columns a name takes, and its end cut to a
// number of them, for ASCII, two-, three- and four-byte characters, wide
// ones and bytes that are no UTF-8.
#include "front_end/sfx_stub/posix/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::size_t columns;
    std::size_t limit;     // for lastColumns
    std::string lastPart;  // its result
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class TerminalText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TerminalText, CountsAndCutsByColumns) {
    const TextCase& c = GetParam();
    EXPECT_EQ(sfx::console::columns(c.text), c.columns);
    EXPECT_EQ(sfx::console::lastColumns(c.text, c.limit), c.lastPart);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TerminalText,
    ::testing::Values(
        TextCase{"Empty", "", 0, 5, ""},
        TextCase{"AsciiShorterThanTheLimit", "a.txt", 5, 40, "a.txt"},
        TextCase{"AsciiCut", "folder/name.txt", 15, 8, "name.txt"},
        TextCase{"CutToNothing", "name", 4, 0, ""},
        // Two bytes, one column each: a cut by bytes would split one.
        TextCase{"CyrillicCut", "\u042b\u042b\u042b.txt", 7, 5, "\u042b.txt"},
        TextCase{"CyrillicWhole", "\u041d\u043e\u0432\u044b\u0439", 5, 5, "\u041d\u043e\u0432\u044b\u0439"},
        TextCase{"ThreeByteNarrow", "\u20ac\u20ac", 2, 1, "\u20ac"},
        // Kana and ideographs take two columns: one that does not fit whole
        // is left out.
        TextCase{"JapaneseCutBetweenCharacters", "\u65e5\u672c\u8a9e.txt", 10, 8, "\u672c\u8a9e.txt"},
        TextCase{"WideCharacterAcrossTheCut", "\u65e5\u672c\u8a9e.txt", 10, 7, "\u8a9e.txt"},
        TextCase{"Hangul", "\ud55c\uae00", 4, 2, "\uae00"},
        TextCase{"FullwidthForms", "\uff21\uff22", 4, 3, "\uff22"},
        TextCase{"EmojiOfFourBytes", "a\U0001F600b", 4, 3, "\U0001F600b"},
        TextCase{"SupplementaryIdeograph", "\U00020000x", 3, 3, "\U00020000x"},
        TextCase{"NarrowFourByteCharacter", "\U0001D11E", 1, 1, "\U0001D11E"},
        // Bytes that start no whole sequence count one column each.
        TextCase{"LoneContinuationBytes", "\x80\x80z", 3, 2, "\x80z"},
        TextCase{"SequenceCutShort", "\xd0z", 2, 1, "z"},
        TextCase{"SequenceCutByTheEnd", "z\xe6\x97", 3, 2, "\xe6\x97"},
        TextCase{"NoLeadByte", "\xff\xfe", 2, 1, "\xfe"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
