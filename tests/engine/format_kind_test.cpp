/*
 * Checks two flags and two names looked up by format code, including codes that have no format.
 * One test body serves all the rows, so another code needs just another KindCase.
 */
#include "engine/format_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct KindCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::uint32_t code;
    bool known;
    bool decodable;
    const char* shortName;
    const char* longName;
};

class FormatKind : public testing::TestWithParam<KindCase> {};

TEST_P(FormatKind, FlagsAndNames) {
    const KindCase& c = GetParam();
    EXPECT_EQ(morva5::isKnownKind(c.code), c.known);
    EXPECT_EQ(morva5::isDecodableKind(c.code), c.decodable);
    // Wrapped in std::string so that characters are compared and not pointers.
    EXPECT_EQ(std::string(morva5::shortKindName(c.code)), c.shortName);
    EXPECT_EQ(std::string(morva5::longKindName(c.code)), c.longName);
}

// Code 0 is named "unknown", but unassigned codes such as 23 give empty names; 4 and 9 are known
// yet not decodable. The last row is the largest 32-bit code, which must not index past a table.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatKind,
    testing::Values(KindCase{"none", 0, false, false, "unknown", "unknown"},
                    KindCase{"eofNamesDiffer", 2, false, false, "eof", "EOF"},
                    KindCase{"compactProKnownNotDecodable", 4, true, false, "cpt", "CompactPro"},
                    KindCase{"zip", 5, true, true, "zip", "Zip"},
                    KindCase{"ha", 9, true, false, "ha", "Ha"},
                    KindCase{"macBinary", 22, true, true, "bin", "MacBinary"},
                    KindCase{"unassigned23", 23, false, false, "", ""},
                    KindCase{"unassigned25", 25, false, false, "", ""},
                    KindCase{"segmentN", 27, true, true, "vlxsegN", "VelloxSegmentN"},
                    KindCase{"bzip2", 30, true, true, "bz2", "Bzip2"},
                    KindCase{"lastFlagEntry", 31, false, false, "", ""},
                    KindCase{"beyondTables", 32, false, false, "", ""},
                    KindCase{"huge", 0xFFFFFFFF, false, false, "", ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

}  // namespace
