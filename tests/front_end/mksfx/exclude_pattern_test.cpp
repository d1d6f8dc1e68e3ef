// --exclude patterns against stored names.
#include "front_end/mksfx/exclude_pattern.h"

#include "engine/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs patterns against stored names and checks whether they match, then checks that patterns with
// nothing in them are refused. A case holds the pattern, the name as stored, whether that name is
// a folder and the expected answer. The folder flag is separate because stored names are passed
// without a trailing slash, while a pattern may end in one.
struct MatchCase {
    const char* name;
    std::string pattern;
    std::string stored;
    bool folder;
    bool matches;
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name.
void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class ExcludeMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(ExcludeMatch, AgainstTheStoredName) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(sfx::ExcludePattern(c.pattern).matches(c.stored, c.folder), c.matches);
}

// A pattern without a slash is compared with the last component only: "*.o" matches "src/lib/x.o",
// but "build" does not match "build/x.txt". A slash at the front or in the middle ties the pattern
// to the top, and a star stops at slashes. A slash at the end does not anchor; it only limits the
// pattern to folders.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcludeMatch,
    testing::Values(
        MatchCase{"starAtAnyDepth", "*.o", "src/lib/x.o", false, true},
        MatchCase{"starAtTheTop", "*.o", "x.o", false, true},
        MatchCase{"starNotASuffix", "*.o", "src/x.obj", false, false},
        MatchCase{"nameAtAnyDepth", ".git", "app/.git", true, true},
        MatchCase{"nameIsWholeComponent", "git", "app/.git", true, false},
        MatchCase{"nameOfAFoldersParentIsNotMatchedHere", "build", "build/x.txt", false, false},
        MatchCase{"starEmpty", "a*b", "ab", false, true},
        MatchCase{"starRetries", "a*b*c", "aXbYbZc", false, true},
        MatchCase{"starRetriesAndFails", "a*b*c", "aXbYbZ", false, false},
        MatchCase{"question", "?.txt", "a.txt", false, true},
        MatchCase{"questionIsOneCharacter", "?.txt", "ab.txt", false, false},
        MatchCase{"questionIsOneUtf8Character", "caf?.txt", "café.txt", false, true},
        MatchCase{"set", "[abc].txt", "b.txt", false, true},
        MatchCase{"setMisses", "[abc].txt", "d.txt", false, false},
        MatchCase{"range", "f[0-9][0-9]", "f42", false, true},
        MatchCase{"negatedWithBang", "[!a]x", "ax", false, false},
        MatchCase{"negatedWithCaret", "[^a]x", "bx", false, true},
        MatchCase{"closingBracketFirst", "[]]x", "]x", false, true},
        MatchCase{"unclosedBracketIsLiteral", "[ab", "[ab", false, true},
        MatchCase{"unclosedBracketMatchesNoSet", "[ab", "a", false, false},
        MatchCase{"setOfUtf8Characters", "[éè]t", "ét", false, true},
        MatchCase{"caseCounts", "*.TXT", "a.txt", false, false},
        MatchCase{"slashAnchorsAtTheTop", "app/build", "app/build", true, true},
        MatchCase{"slashAnchorsNotDeeper", "app/build", "x/app/build", true, false},
        MatchCase{"leadingSlashAnchors", "/build", "build", true, true},
        MatchCase{"leadingSlashNotDeeper", "/build", "app/build", true, false},
        MatchCase{"starStaysInItsComponent", "app/*", "app/a/b", false, false},
        MatchCase{"starPerComponent", "*/cache", "app/cache", true, true},
        MatchCase{"trailingSlashMatchesFolders", "logs/", "app/logs", true, true},
        MatchCase{"trailingSlashSkipsFiles", "logs/", "app/logs", false, false},
        MatchCase{"anchoredFolderOnly", "app/tmp/", "app/tmp", true, true}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST(ExcludePattern, RefusesAPatternThatNamesNothing) {
    // Nothing is left of these once the slashes are taken away, so there would be no name to
    // compare.
    for (const char* pattern : {"", "/", "//"}) {
        try {
            sfx::ExcludePattern{pattern};
            // Does not leave the loop, so the remaining patterns are still tried.
            ADD_FAILURE() << "accepted '" << pattern << "'";
        } catch (const un::exception& failure) {
            EXPECT_EQ(failure.module(), "mksfx");
            // The message has to name the option, so that the user knows which argument to
            // correct.
            EXPECT_NE(failure.message().find("--exclude"), std::string::npos) << failure.message();
        }
    }
}

}  // namespace
