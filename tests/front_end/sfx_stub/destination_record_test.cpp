// The destination records as mksfx writes them and the stub reads them.
#include "front_end/sfx_stub/destination_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct CharactersCase {
    const char* name;
    std::string text;
    std::optional<std::size_t> characters;
};

void PrintTo(const CharactersCase& c, std::ostream* out) { *out << c.name; }

class Utf8Characters : public ::testing::TestWithParam<CharactersCase> {};

TEST_P(Utf8Characters, CountCodePointsOfUtf8Only) {
    EXPECT_EQ(sfx::utf8Characters(GetParam().text), GetParam().characters);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Characters,
    ::testing::Values(CharactersCase{"Empty", "", 0}, CharactersCase{"Ascii", "C:\\Temp", 7},
                      CharactersCase{"TwoBytes", "caf\u00e9", 4},
                      CharactersCase{"ThreeBytes", "\u4e00\u89a7\u8868", 3},
                      CharactersCase{"FourBytes", "\U0001F600x", 2},
                      CharactersCase{"Latin1Byte", "caf\xe9", std::nullopt},
                      CharactersCase{"LoneContinuation", "\x80", std::nullopt},
                      CharactersCase{"CutShort", "\xe4\xb8", std::nullopt},
                      CharactersCase{"Overlong", "\xc0\xaf", std::nullopt},
                      CharactersCase{"Surrogate", "\xed\xa0\x80", std::nullopt},
                      CharactersCase{"BeyondUnicode", "\xf4\x90\x80\x80", std::nullopt},
                      CharactersCase{"LargestCodePoint", "\xf4\x8f\xbf\xbf", 1}),
    [](const ::testing::TestParamInfo<CharactersCase>& info) { return info.param.name; });

// What mksfx writes, the stub reads back: code and path from UTF8DESTINATION.
TEST(DestinationRecord, Utf8RecordReadsBack) {
    const sfx::Destination written{sfx::kStoredPath, "C:\\\u041d\u043e\u0432\u044b\u0439"};
    const std::vector<std::uint8_t> record = sfx::utf8DestinationRecord(written);
    ASSERT_EQ(record.size(), sfx::kUtf8DestinationRecordSize);
    const std::optional<sfx::Destination> read = sfx::readUtf8Destination(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->code, written.code);
    EXPECT_EQ(read->path, written.path);
}

// DESTINATION gets the path only where every ANSI code page spells it the
// same: in ASCII.  The code stays, so older readers still see a stored path.
TEST(DestinationRecord, AnsiRecordHoldsAsciiPathsOnly) {
    const std::vector<std::uint8_t> ascii = sfx::ansiDestinationRecord({sfx::kStoredPath, "C:\\Tools"});
    ASSERT_EQ(ascii.size(), sfx::kDestinationRecordSize);
    EXPECT_EQ(sfx::readAnsiDestination(ascii)->path, "C:\\Tools");
    const std::vector<std::uint8_t> other = sfx::ansiDestinationRecord({sfx::kStoredPath, "C:\\caf\u00e9"});
    EXPECT_EQ(sfx::readAnsiDestination(other)->code, sfx::kStoredPath);
    EXPECT_EQ(sfx::readAnsiDestination(other)->path, "");
}

// A fresh Windows stub's UTF8DESTINATION is all zeros: not in force.
TEST(DestinationRecord, ZerosAreNotInForce) {
    EXPECT_FALSE(sfx::readUtf8Destination(std::vector<std::uint8_t>(sfx::kUtf8DestinationRecordSize, 0)));
    EXPECT_EQ(sfx::readAnsiDestination(std::vector<std::uint8_t>(sfx::kDestinationRecordSize, 0))->code,
              sfx::kCurrentFolder);
}

}  // namespace
