/*
 * Checks the static helpers of io::Path in three groups: finding and creating folders, making
 * names absolute, and changing names so that they are free or short enough. The last group edits
 * the string passed in, and its result tells whether the string changed; on failure it throws, and
 * the tests also check what the string holds then. Paths in the tests use "|" for the separator.
 * makeUnique depends on the disk, so its tests first create the names that count as taken, while
 * shorten and truncate work on the text alone.
 */
#include "file_system/path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "file_system/expect_io_failure.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"

namespace {

using io::Path;
using io::test::native;
using io::test::expectIoFailure;
using io::test::TemporaryFolder;

// None of these calls may throw: for the creating ones the empty name is a request already met.
TEST(Path, TheEmptyNameIsNothing) {
    EXPECT_FALSE(Path::exists(""));
    EXPECT_FALSE(Path::isFolder(""));
    Path::createFolder("");
    Path::ensureParentFolder("");
}

TEST(Path, ExistsAndIsFolder) {
    TemporaryFolder folder;
    std::string file = folder / "file.txt";
    folder.writeFile(file, "x");
    EXPECT_TRUE(Path::exists(folder.path()));
    EXPECT_TRUE(Path::isFolder(folder.path()));
    EXPECT_TRUE(Path::exists(file));
    EXPECT_FALSE(Path::isFolder(file));
    EXPECT_FALSE(Path::exists(folder / "missing"));
    EXPECT_FALSE(Path::isFolder(folder / "missing"));
}

TEST(Path, CreateFolderMakesEveryMissingLevel) {
    TemporaryFolder folder;
    Path::createFolder(folder / "a|b|c");
    EXPECT_TRUE(Path::isFolder(folder / "a"));
    EXPECT_TRUE(Path::isFolder(folder / "a|b|c"));
    Path::createFolder(folder / "a|b|c");  // exists: nothing
    Path::createFolder(folder / "a|b");
    Path::createFolder(folder.path());
}

TEST(Path, CreateFolderAcceptsAFinalSeparator) {
    TemporaryFolder folder;
    Path::createFolder(folder / "t|u|");
    EXPECT_TRUE(Path::isFolder(folder / "t|u"));
}

TEST(Path, CreateFolderOfABareDriveDoesNothing) {
    EXPECT_NO_THROW(Path::createFolder("D:"));
#ifndef _WIN32
    // A colon is an ordinary character on POSIX, so a "D:" passed on to the system would have left
    // a folder in the current one.
    EXPECT_FALSE(Path::exists("D:"));  // on POSIX it would have been a relative name
#endif
}

TEST(Path, CreateFolderUnderAFileNamesTheFailingFolder) {
    TemporaryFolder folder;
    std::string file = folder / "file";
    folder.writeFile(file, "x");
    // The message names the level that could not be made, here the plain file in the way, and not
    // the whole path asked for.
    expectIoFailure([&] { Path::createFolder(folder / "file|sub|deeper"); }, "cannot create (directory) " + file);
    // An existing name satisfies createFolder only if it is a folder; a file of that name is a
    // failure.
    expectIoFailure([&] { Path::createFolder(file); }, "cannot create (directory) " + file);
    EXPECT_FALSE(Path::isFolder(file));
}

TEST(Path, EnsureParentFolderCreatesTheFolderPartOnly) {
    TemporaryFolder folder;
    std::string name = folder / "p|q|file.txt";
    Path::ensureParentFolder(name);
    EXPECT_TRUE(Path::isFolder(folder / "p|q"));
    EXPECT_FALSE(Path::exists(name));
    Path::ensureParentFolder(name);  // already there
    // There is no folder part here, so nothing is created and nothing fails.
    Path::ensureParentFolder("file-in-the-current-folder.txt");
}

TEST(Path, AbsoluteNames) {
    std::string current;
    ASSERT_TRUE(io::platform::currentFolder(current));
    std::string name;
    // The empty name stands for the current folder itself.
    Path::absoluteName(name);
    EXPECT_EQ(name, current);

    TemporaryFolder folder;
    // "x" is never created, so ".." has to be resolved in the text; asking the system for the real
    // path would fail.
    name = folder / "x|..|y|.|z";
    Path::absoluteName(name);
    EXPECT_EQ(name, folder / "y|z");

    name = "relative.txt";
    Path::absoluteName(name);
    // A separator goes between the two unless the current folder already ends in one, as a root
    // such as "/" does.
    EXPECT_EQ(name, current + (current.back() == io::platform::kSeparator ? "" : native("|")) + "relative.txt");
}

TEST(Path, AbsoluteNamesAreNotCutShort) {
    TemporaryFolder folder;
    // Together 200 + 1 + 200 + 4 = 405 characters, more than the 260 of the classic Windows path
    // buffer, though each component alone is within usual limits.
    const std::string deep = std::string(200, 'a') + native("|") + std::string(200, 'b') + ".txt";
    std::string name = folder / deep;
    Path::absoluteName(name);
    EXPECT_EQ(name, folder / deep);
}

TEST(Path, MakeUniqueLeavesFreeNamesAlone) {
    TemporaryFolder folder;
    std::string name = folder / "free.txt";
    // The count matters only once a name is taken, so even -1 and 0 must leave a free name alone
    // without an exception.
    for (int count : {-1, 0, 1, 999}) {
        EXPECT_FALSE(Path::makeUnique(name, count));
        EXPECT_EQ(name, folder / "free.txt");
    }
}

TEST(Path, MakeUniqueNumbersInFrontOfTheExtension) {
    TemporaryFolder folder;
    folder.writeFile(folder / "report.txt", "");
    folder.writeFile(folder / ".profile", "");
    io::platform::createFolder(folder / "data");
    struct Case {
        const char* name;
        const char* unique;
    };
    // The number goes between base and extension. ".profile" is all extension with an empty base,
    // so its number comes first.
    const Case cases[] = {
        {"report.txt", "report_1.txt"},
        {"data", "data_1"},
        {".profile", "_1.profile"},
    };
    for (const Case& c : cases) {
        std::string name = folder / c.name;
        EXPECT_TRUE(Path::makeUnique(name, 999)) << c.name;
        EXPECT_EQ(name, folder / c.unique);
    }
    // With "report_1.txt" taken as well the search has to go on to 2, starting again from the
    // original name.
    folder.writeFile(folder / "report_1.txt", "");
    std::string name = folder / "report.txt";
    EXPECT_TRUE(Path::makeUnique(name, 999));
    EXPECT_EQ(name, folder / "report_2.txt");
    io::platform::createFolder(folder / "report_2.txt");  // folders count as taken too
    name = folder / "report.txt";
    EXPECT_TRUE(Path::makeUnique(name, 999));
    EXPECT_EQ(name, folder / "report_3.txt");
}

TEST(Path, MakeUniqueExhausted) {
    TemporaryFolder folder;
    folder.writeFile(folder / "full.dat", "");
    // Fills every name the search may try, from full_1.dat to full_999.dat.
    for (int i = 1; i <= 999; ++i) folder.writeFile(folder / ("full_" + std::to_string(i) + ".dat"), "");
    std::string name = folder / "full.dat";
    expectIoFailure([&] { Path::makeUnique(name, 999); },
                    "io::Path::makeUnique() cannot resolve name conflict for " + (folder / "full_999.dat"));
    // Unlike after most failures the name is not restored: it holds the last candidate tried, so a
    // caller who needs the original must keep a copy.
    EXPECT_EQ(name, folder / "full_999.dat");

    name = folder / "full.dat";
    // A count of 0 allows no candidate at all, so the taken name itself is reported and stays as
    // it was.
    expectIoFailure([&] { Path::makeUnique(name, 0); },
                    "io::Path::makeUnique() cannot resolve name conflict for " + (folder / "full.dat"));
    EXPECT_EQ(name, folder / "full.dat");
}

// Lengths count in the platform's unit: UTF-16 code units on Windows
// (U+1F600, four bytes of UTF-8, counts two), bytes elsewhere; a cut never
// splits a character.
TEST(Path, ShortenCountsThePlatformsUnitsAndCutsBetweenCharacters) {
    const bool utf16 = io::platform::kNameUnit == io::platform::NameUnit::utf16;
    const std::string e = "\xC3\xA9";             // e acute: 1 unit, 2 bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // 2 units, 4 bytes
    auto times = [](const std::string& text, int n) {
        std::string result;
        for (int i = 0; i < n; ++i) result += text;
        return result;
    };
    struct Case {
        const char* name;
        std::string component;
        std::size_t limit;
        std::string inUtf16;  // the result when counting UTF-16 units
        std::string inBytes;  // the result when counting bytes
    };
    // The limit covers the extension too. For "accents" 12 - 4 leaves 8 units: eight accents in
    // UTF-16, four at two bytes each. For "emoji" 11 - 4 leaves 7: three of two units with one
    // unit unused, or one of four bytes with three unused.
    const Case cases[] = {
        {"fits", "short.txt", 20, "short.txt", "short.txt"},
        {"keepsTheExtension", "averyveryverylongname.txt", 20, "averyveryverylon.txt", "averyveryverylon.txt"},
        {"noRoomBesideTheExtension", "a.verylongextension", 10, "a.verylong", "a.verylong"},
        {"accents", times(e, 10) + ".txt", 12, times(e, 8) + ".txt", times(e, 4) + ".txt"},
        {"emoji", times(smile, 6) + ".txt", 11, times(smile, 3) + ".txt", smile + ".txt"},
        {"emojiWithoutExtension", times(smile, 6), 5, times(smile, 2), smile},
    };
    for (const Case& c : cases) {
        std::string component = c.component;
        const std::string& expected = utf16 ? c.inUtf16 : c.inBytes;
        // The result must be true exactly when the component changed, so it is derived from the
        // table instead of listed there.
        EXPECT_EQ(Path::shorten(component, c.limit), expected != c.component) << c.name;
        EXPECT_EQ(component, expected) << c.name;
    }
}

TEST(Path, MakeUniqueKeepsTheComponentWithinTheSystemsLimit) {
    TemporaryFolder folder;
    const std::size_t longest = io::platform::kLongestComponent;
    // This name fills the limit exactly, so adding "_1" would make it two units too long.
    const std::string taken = std::string(longest - 4, 'n') + ".txt";
    folder.writeFile(folder / taken, "");
    std::string name = folder / taken;
    EXPECT_TRUE(Path::makeUnique(name, 999));
    // The base gives up two more characters for the number: (longest - 6) + 2 + 4 is the limit
    // again.
    EXPECT_EQ(name, folder / (std::string(longest - 6, 'n') + "_1.txt"));
}

TEST(Path, Truncate) {
    struct Case {
        const char* name;  // "|" stands for the separator
        std::size_t limit;
        const char* result;  // nullptr: unchanged
    };
    // Here the limit covers the whole path. "C:|d|" takes 5 of 20, which leaves 15 for the
    // component: 11 of the base and ".txt". In the second case the folder takes 10, and the result
    // is a plain cut after ten characters, without the extension.
    const Case cases[] = {
        {"C:|d|averyveryverylongname.txt", 20, "C:|d|averyveryve.txt"},
        {"C:|folder|abcdefghij.text", 20, "C:|folder|abcdefghij"},
        {"C:|d|exactly-twenty", 20, nullptr},
        {"C:|d|twenty-one-c.txt", 20, "C:|d|twenty-one-.txt"},
        {"|averyveryverylongname.txt", 20, "|averyveryverylo.txt"},
        {"averyveryverylongname.txt", 20, "averyveryverylon.txt"},
        {"C:|d|a.verylongextension", 20, "C:|d|a.verylongexten"},
    };
    for (const Case& c : cases) {
        std::string name = native(c.name);
        EXPECT_EQ(Path::truncate(name, c.limit), c.result != nullptr) << c.name;
        EXPECT_EQ(name, native(c.result != nullptr ? c.result : c.name)) << c.name;
        EXPECT_LE(name.size(), c.limit);
    }
}

TEST(Path, TruncateNeedsRoomForTheLastComponent) {
    std::string name = native("C:|a-very-long-folder-name|x");
    // The folder part alone has 27 characters, and folders are not shortened, so even the
    // one-letter component cannot be made to fit. The name must come out of the failure unchanged.
    expectIoFailure([&] { Path::truncate(name, 20); }, "cannot truncate " + name);
    EXPECT_EQ(name, native("C:|a-very-long-folder-name|x"));
    name = native("C:|abcdefghij|long-name");  // 14 + 6 = 20 still fits
    EXPECT_TRUE(Path::truncate(name, 20));
    EXPECT_EQ(name, native("C:|abcdefghij|long-n"));
}

}  // namespace
