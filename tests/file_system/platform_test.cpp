// The platform interface on its own: both sides must give the same results.
#include "file_system/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "file_system/file_time.h"
#include "file_system/threads.h"
#include "file_system/temporary_folder.h"

namespace {

namespace platform = io::platform;
// The separator tells the platform apart as a constant, so both branches of each `if (kWindows)`
// below are compiled on both systems. Only code that names one system's own calls or rules needs
// an #ifdef.
constexpr bool kWindows = platform::kSeparator == '\\';
using io::test::native;
using io::test::TemporaryFolder;

// A plain file with no flags: 0x80.  Wine keeps no archive flag and
// reports every plain file with it set (0x20) instead.
bool isPlain(std::uint32_t word) { return word == platform::kNormal || word == platform::kArchive; }

// One handle goes through the whole sequence, and each step depends on the file position the step
// before it left: 6 after the write, 2 after the seek, the end after the reads, then 3 for the
// cut.
TEST(Platform, CreateReadWriteSeekTruncate) {
    TemporaryFolder folder;
    std::string name = folder / "data.bin";
    platform::Handle file = platform::openFile(name, platform::OpenMode::create);
    ASSERT_NE(file, platform::kNoHandle);
    ASSERT_TRUE(platform::writeFile(file, "abcdef", 6));
    std::uint64_t value = 0;
    ASSERT_TRUE(platform::filePosition(file, value));
    EXPECT_EQ(value, 6u);
    ASSERT_TRUE(platform::setFilePosition(file, 2));
    char buffer[8] = {};
    std::uint32_t done = 0;
    // Eight bytes are asked for at position 2 of a 6 byte file. The call succeeds and reports the
    // 4 there are, so a short read is no failure and the caller must go by `done`.
    ASSERT_TRUE(platform::readFile(file, buffer, 8, done));
    EXPECT_EQ(std::string(buffer, done), "cdef");
    // At the end of the file a read still returns true, with a count of 0. A loop that waits for
    // false would not end there.
    ASSERT_TRUE(platform::readFile(file, buffer, 8, done));
    EXPECT_EQ(done, 0u);
    ASSERT_TRUE(platform::setFilePosition(file, 3));
    // The cut is made at the current position, so the seek to 3 has to come first: "abcdef"
    // becomes "abc".
    ASSERT_TRUE(platform::setEndOfFile(file));
    ASSERT_TRUE(platform::fileSize(file, value));
    EXPECT_EQ(value, 3u);
    // The handle is closed before the contents are read back by name through a separate stream, so
    // the check does not rest on the handle's own view of the file.
    ASSERT_TRUE(platform::closeFile(file));
    EXPECT_EQ(folder.readFile(name), "abc");
}

TEST(Platform, OpenModesOnMissingFilesAndFolders) {
    TemporaryFolder folder;
    std::string missing = folder / "missing.txt";
    EXPECT_EQ(platform::openFile(missing, platform::OpenMode::read), platform::kNoHandle);
    EXPECT_EQ(platform::openFile(missing, platform::OpenMode::readWrite), platform::kNoHandle);
    // An empty name fails like a missing file and is not taken as the current folder.
    EXPECT_EQ(platform::openFile("", platform::OpenMode::read), platform::kNoHandle);
    // A folder is not a file, in any mode.
    EXPECT_EQ(platform::openFile(folder.path(), platform::OpenMode::read), platform::kNoHandle);
    EXPECT_EQ(platform::openFile(folder.path(), platform::OpenMode::create), platform::kNoHandle);
}

TEST(Platform, CreateEmptiesAnExistingFile) {
    TemporaryFolder folder;
    std::string name = folder / "old.txt";
    folder.writeFile(name, "old contents");
    platform::Handle file = platform::openFile(name, platform::OpenMode::create);
    ASSERT_NE(file, platform::kNoHandle);
    // Starting at 99 makes sure that the 0 checked below was written by fileSize and is not left
    // over from here.
    std::uint64_t size = 99;
    ASSERT_TRUE(platform::fileSize(file, size));
    EXPECT_EQ(size, 0u);
    platform::closeFile(file);
}

TEST(Platform, MapsWholeFilesReadOnly) {
    TemporaryFolder folder;
    std::string name = folder / "mapped.bin";
    folder.writeFile(name, "mapped bytes");
    platform::FileMapping mapping;
    ASSERT_TRUE(platform::mapFile(name, mapping));
    // The size and the view are asserted, not just expected, because the comparison below reads 12
    // bytes through the view and must not run on a shorter or absent one.
    ASSERT_EQ(mapping.size, 12u);
    ASSERT_NE(mapping.view, nullptr);
    EXPECT_EQ(std::memcmp(mapping.view, "mapped bytes", 12), 0);
    platform::unmapFile(mapping);
    // Unmapping also resets the structure to its empty state, so a stale view cannot be used
    // afterwards and the object can serve for another file.
    EXPECT_EQ(mapping.view, nullptr);
    EXPECT_EQ(mapping.file, platform::kNoHandle);
}

TEST(Platform, MapsAnEmptyFileWithoutAView) {
    TemporaryFolder folder;
    std::string name = folder / "empty.bin";
    folder.writeFile(name, "");
    platform::FileMapping mapping;
    // Neither CreateFileMapping nor mmap accepts a length of zero, so an empty file is a case of
    // its own: success with a null view. Callers must tell failure by the return value, not by the
    // view.
    ASSERT_TRUE(platform::mapFile(name, mapping));
    EXPECT_EQ(mapping.size, 0u);
    EXPECT_EQ(mapping.view, nullptr);
    platform::unmapFile(mapping);
}

TEST(Platform, MappingAMissingFileOrAFolderFails) {
    TemporaryFolder folder;
    platform::FileMapping mapping;
    // The same mapping is passed to two failing calls and examined after both: a failure must
    // leave nothing behind in it, neither an open file nor a view.
    EXPECT_FALSE(platform::mapFile(folder / "missing.bin", mapping));
    EXPECT_FALSE(platform::mapFile(folder.path(), mapping));
    EXPECT_EQ(mapping.view, nullptr);
    EXPECT_EQ(mapping.file, platform::kNoHandle);
    platform::unmapFile(mapping);  // harmless on an empty mapping
}

TEST(Platform, AttributeWords) {
    TemporaryFolder folder;
    std::string name = folder / "plain.txt";
    folder.writeFile(name, "x");
    EXPECT_EQ(platform::attributes(folder / "missing"), platform::kNoAttributes);
    // Only the folder bit is tested, since the system may set others on the same folder.
    EXPECT_NE(platform::attributes(folder.path()) & platform::kDirectory, 0u);
    ASSERT_TRUE(platform::setAttributes(name, platform::kNormal));
    EXPECT_TRUE(isPlain(platform::attributes(name))) << platform::attributes(name);
    ASSERT_TRUE(platform::setAttributes(name, platform::kReadOnly));
    // The mask takes in the folder bit as well, so this one comparison shows that read-only is set
    // and that the file is not reported as a folder. Other bits may differ between systems.
    EXPECT_EQ(platform::attributes(name) & (platform::kReadOnly | platform::kDirectory), platform::kReadOnly);
    // Setting the normal word has to clear read-only again, not merely add a bit to what is there.
    ASSERT_TRUE(platform::setAttributes(name, platform::kNormal));
    EXPECT_TRUE(isPlain(platform::attributes(name))) << platform::attributes(name);
    EXPECT_FALSE(platform::setAttributes(folder / "missing", platform::kNormal));
}

TEST(Platform, FileTimesRoundTrip) {
    TemporaryFolder folder;
    std::string name = folder / "stamped.txt";
    folder.writeFile(name, "x");
    constexpr std::uint64_t k2001 = 126227808000000000;  // 2001-01-01 00:00:00 UTC
    ASSERT_TRUE(platform::setFileTime(name, platform::TimeKind::modification, k2001));
    // File times count units of 100 nanoseconds, so 10000000 is one second. The access time is
    // made to differ from the modification time so that mixing up the two kinds would show.
    ASSERT_TRUE(platform::setFileTime(name, platform::TimeKind::access, k2001 + 10000000));
    std::uint64_t time = 0;
    ASSERT_EQ(platform::fileTime(name, platform::TimeKind::modification, time), platform::TimeQuery::done);
    EXPECT_EQ(time, k2001);
    ASSERT_EQ(platform::fileTime(name, platform::TimeKind::access, time), platform::TimeQuery::done);
    EXPECT_EQ(time, k2001 + 10000000);
    std::uint32_t seconds = 0;
    ASSERT_TRUE(platform::statTime(name, platform::TimeKind::modification, seconds));
    // The same moment in Unix seconds: 126227808000000000 / 10000000 = 12622780800 seconds since
    // 1601, less the 11644473600 between 1601 and 1970, gives 978307200.
    EXPECT_EQ(seconds, 978307200u);
    // One call sets both times. The access time is read back here, and the test of long names
    // reads back the modification time.
    ASSERT_TRUE(platform::setStatTimes(name, 978307200u + 60));
    ASSERT_TRUE(platform::statTime(name, platform::TimeKind::access, seconds));
    EXPECT_EQ(seconds, 978307260u);
    // fileTime answers with more than yes or no: a file that is not there has a result of its own,
    // which callers can tell from other outcomes.
    EXPECT_EQ(platform::fileTime(folder / "missing", platform::TimeKind::modification, time),
              platform::TimeQuery::cannotOpen);
    EXPECT_FALSE(platform::setFileTime(folder / "missing", platform::TimeKind::modification, k2001));
}

// Win32 opens a folder for its times only with FILE_FLAG_BACKUP_SEMANTICS, so success on plain
// files says nothing about folders.
TEST(Platform, FolderTimes) {
    TemporaryFolder folder;
    constexpr std::uint64_t k2001 = 126227808000000000;
    ASSERT_TRUE(platform::setFileTime(folder.path(), platform::TimeKind::modification, k2001));
    std::uint64_t time = 0;
    ASSERT_EQ(platform::fileTime(folder.path(), platform::TimeKind::modification, time),
              platform::TimeQuery::done);
    EXPECT_EQ(time, k2001);
}

TEST(Platform, CreatesOneFolderLevel) {
    TemporaryFolder folder;
    EXPECT_TRUE(platform::createFolder(folder / "a"));
    // An existing folder counts as a failure. TemporaryFolder depends on this: a true result
    // proves that the folder is new.
    EXPECT_FALSE(platform::createFolder(folder / "a"));          // exists
    EXPECT_FALSE(platform::createFolder(folder / "x|y"));        // no parent
    folder.writeFile(folder / "file", "x");
    EXPECT_FALSE(platform::createFolder(folder / "file|sub"));   // parent is a file
    EXPECT_FALSE(platform::createFolder(""));
}

// Beyond MAX_PATH (260 units on Win32) every call that takes a name works:
// folders and a file created, written, stat'ed, time-stamped and deleted.
TEST(Platform, NamesOfFourHundredCharacters) {
    TemporaryFolder folder;
    std::string name = folder.path();
    for (char letter : {'a', 'b', 'c'}) {
        // Each round adds a separator and 100 letters, 303 characters after three rounds, and the
        // file name adds 105 more. That makes 408 beyond the root, while no single part exceeds
        // the 255 that common file systems allow.
        name += platform::kSeparator + std::string(100, letter);
        // The levels are made one by one on the way down, because createFolder does not make
        // missing parents.
        ASSERT_TRUE(platform::createFolder(name)) << name;
    }
    name += platform::kSeparator + std::string(100, 'd') + ".txt";
    ASSERT_GE(name.size(), 400u);
    platform::Handle file = platform::openFile(name, platform::OpenMode::createNew);
    ASSERT_NE(file, platform::kNoHandle);
    ASSERT_TRUE(platform::writeFile(file, "long", 4));
    ASSERT_TRUE(platform::closeFile(file));
    EXPECT_TRUE(isPlain(platform::attributes(name))) << platform::attributes(name);
    platform::FileMapping mapping;
    ASSERT_TRUE(platform::mapFile(name, mapping));
    // The mapped bytes have no terminating zero, so the string is built from the pointer and the
    // size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.view), mapping.size), "long");
    platform::unmapFile(mapping);

    constexpr std::uint64_t k2001 = 126227808000000000;  // 2001-01-01 00:00:00 UTC
    ASSERT_TRUE(platform::setFileTime(name, platform::TimeKind::modification, k2001));
    std::uint64_t time = 0;
    ASSERT_EQ(platform::fileTime(name, platform::TimeKind::modification, time), platform::TimeQuery::done);
    EXPECT_EQ(time, k2001);
    ASSERT_TRUE(platform::setStatTimes(name, 978307200u + 60));
    std::uint32_t seconds = 0;
    ASSERT_TRUE(platform::statTime(name, platform::TimeKind::modification, seconds));
    EXPECT_EQ(seconds, 978307260u);
    ASSERT_TRUE(platform::setAttributes(name, platform::kReadOnly));
    EXPECT_EQ(platform::attributes(name) & platform::kReadOnly, platform::kReadOnly);
    // Windows refuses to delete a read-only file, so the flag must be off before deleteFile is
    // called below.
    ASSERT_TRUE(platform::setAttributes(name, platform::kNormal));

    ASSERT_TRUE(platform::deleteFile(name));
    EXPECT_EQ(platform::attributes(name), platform::kNoAttributes);
}

// A name reaches the system as the Unicode text it is, whatever the ANSI
// code page: the folder then lists it under the same characters.
TEST(Platform, NonAsciiNamesAreUnicodeText) {
    TemporaryFolder folder;
    // Latin, Cyrillic, Chinese and an emoji in one name: no single traditional ANSI code page
    // holds them all, and the emoji, beyond U+FFFF, takes a surrogate pair in UTF-16.
    const std::string name = "caf\u00e9 \u041d\u043e\u0432\u044b\u0439 \u4e00\u89a7 \U0001F600";
    ASSERT_TRUE(platform::createFolder(folder / name));
    const std::string file = folder / (name + "|" + name + ".txt");
    platform::Handle handle = platform::openFile(file, platform::OpenMode::createNew);
    ASSERT_NE(handle, platform::kNoHandle);
    ASSERT_TRUE(platform::closeFile(handle));
    std::vector<std::string> listed;
    // The listing comes from the standard library, not from the platform interface, so a mistake
    // made alike in creating and in looking up a name cannot hide itself.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(io::test::fileSystemPath(folder.path()))) {
        const std::u8string relative = entry.path().lexically_relative(io::test::fileSystemPath(folder.path())).u8string();
        listed.emplace_back(relative.begin(), relative.end());
    }
    std::sort(listed.begin(), listed.end());
    // After sorting, the folder comes before the file in it, as its name is a prefix of the
    // file's. The order in which the system lists entries therefore does not matter.
    EXPECT_EQ(listed, (std::vector<std::string>{name, name + (platform::kSeparator + name) + ".txt"}));
    std::string full;
    ASSERT_TRUE(platform::fullPathName(file, full));
    // A full name that needs no cleaning comes back byte for byte, so the characters survive the
    // way to the system's form and back.
    EXPECT_EQ(full, file);
    EXPECT_NE(platform::attributes(file), platform::kNoAttributes);
    EXPECT_TRUE(platform::deleteFile(file));
}

#ifdef _WIN32
// Names the ordinary form reads as something else (a device, or without
// the trailing dots and blanks that the long form would keep) are neither
// created nor opened: no file appears that ordinary programs cannot open,
// delete, or find under its name.
TEST(Platform, NamesTheOrdinaryFormReadsOtherwiseAreRefused) {
    TemporaryFolder folder;
    // Ordinary Win32 names lose the final dots and blanks of the first three, while the last three
    // mean the devices NUL, CON and COM1, in small letters and with an extension too.
    for (const char* name : {"trail.", "blank ", "dots...", "nul.txt", "con", "COM1.log"}) {
        EXPECT_EQ(platform::openFile(folder / name, platform::OpenMode::createNew), platform::kNoHandle) << name;
        EXPECT_FALSE(platform::createFolder(folder / name)) << name;
    }
    // A false result is not enough: a call might fail after it had made something, so the folder
    // itself is examined.
    EXPECT_TRUE(std::filesystem::is_empty(io::test::fileSystemPath(folder.path())));
}
#endif

// Names compared as the file system compares them: on Windows without
// case, by the system's table (not ASCII alone, not a locale's rules), on
// POSIX byte for byte.
struct NameComparison {
    // Becomes the last part of the generated test's name, so it must be unique and hold only ASCII
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    std::string a, b;
    // Only the Windows answer is stored. The POSIX one follows from the two strings and is
    // computed in the test.
    bool sameOnWindows;
};

class CompareNames : public testing::TestWithParam<NameComparison> {};

TEST_P(CompareNames, AsTheFileSystemDoes) {
    const NameComparison& c = GetParam();
    // "Data" and "DATA", for example, must compare equal on Windows and unequal on POSIX, where
    // only identical bytes are the same name.
    const bool same = kWindows ? c.sameOnWindows : c.a == c.b;
    EXPECT_EQ(platform::compareNames(c.a, c.b) == 0, same);
    // Equality has to hold in both directions. With a one-sided answer a map could find a name or
    // miss it depending on which key is already stored.
    EXPECT_EQ(platform::compareNames(c.b, c.a) == 0, same);
}

// All pairs but the first differ in their bytes, so on POSIX only "identical" may compare equal. A
// new case needs a decision for Windows alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareNames,
    testing::Values(NameComparison{"identical", "Data", "Data", true},
                    NameComparison{"asciiCase", "Data", "DATA", true},
                    NameComparison{"latinUmlaut", "\u00c4rger", "\u00e4RGER", true},
                    NameComparison{"cyrillic", "\u041d\u043e\u0432\u044b\u0439", "\u041d\u041e\u0412\u042b\u0419", true},
                    NameComparison{"fullWidth", "\uff21\uff22", "\uff41\uff42", true},
                    NameComparison{"emoji", "\U0001F600.txt", "\U0001F600.TXT", true},
                    // One character, and two, in case mappings that ordinal
                    // comparison does not make.
                    NameComparison{"sharpS", "stra\u00dfe", "STRASSE", false},
                    NameComparison{"dottedCapitalI", "i", "\u0130", false},
                    NameComparison{"differentLetters", "data", "date", false},
                    NameComparison{"prefix", "Data", "Data2", false}),
    [](const testing::TestParamInfo<NameComparison>& info) { return info.param.name; });

// The order is one for map keys: consistent, and without case on Windows.
TEST(Platform, CompareNamesOrders) {
    EXPECT_LT(platform::compareNames("a", "b"), 0);
    EXPECT_GT(platform::compareNames("b", "a"), 0);
    // A name that is the beginning of another ranks before it.
    EXPECT_LT(platform::compareNames("Data", "Data2"), 0);
    // The pair "a" and "B" tells the two orders apart: by bytes 'a' (97) follows 'B' (66), while
    // without case a comes before b.
    if (kWindows) {
        EXPECT_LT(platform::compareNames("a", "B"), 0);
    } else {
        EXPECT_GT(platform::compareNames("a", "B"), 0);
    }
}

// ASCII names are ordered as the system's table orders them: a letter
// followed by a character beyond ASCII (which the system compares) ranks
// as the letter alone does.
TEST(Platform, CompareNamesOrdersAsciiAsTheSystemDoes) {
    // Only the sign of a comparison carries meaning, so both results are reduced to -1, 0 or 1
    // before they are compared.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    // All 95 printable ASCII characters are paired with each other, 9025 pairs. Those between the
    // two alphabets matter most: '_' (95) follows 'A' (65) but precedes 'a' (97), so folding to
    // small letters instead of capitals would change its rank.
    for (char x = ' '; x <= '~'; ++x) {
        for (char y = ' '; y <= '~'; ++y) {
            const std::string a(1, x), b(1, y);
            EXPECT_EQ(sign(platform::compareNames(a, b)), sign(platform::compareNames(a + "\u00e9", b + "\u00e9")))
                << a << " " << b;
        }
    }
}

// The reason of a failure is the system's, of the last call that failed on
// the calling thread, whatever failed on another meanwhile.
TEST(Platform, FailureReasonIsTheSystemsForThisThread) {
    TemporaryFolder folder;
    // This failure sets the calling thread's reason, which must outlast all that the worker does
    // below.
    ASSERT_EQ(platform::openFile(folder / "missing.txt", platform::OpenMode::read), platform::kNoHandle);
    std::string other;
    {
        // The worker must have finished when this block ends, because `other` is read after it
        // without a lock.
        io::Thread worker([&] {
            platform::Handle made = platform::kNoHandle;
            const platform::Handle root = platform::openFolder(folder.path());
            EXPECT_EQ(platform::makeFolderIn(root, "x", made), platform::Creation::made);
            platform::closeFolder(made);
            // The second attempt fails on purpose, for a reason unlike the main thread's, so a
            // reason shared between threads would be noticed.
            EXPECT_EQ(platform::makeFolderIn(root, "x", made), platform::Creation::exists);
            // The reason is fetched before the root is closed, since any further system call could
            // replace it.
            other = platform::failureReason();
            platform::closeFolder(root);
        });
    }
    const std::string reason = platform::failureReason();
    if (kWindows) {
        // The whole text is compared, so it must come without the line break that Win32 puts at
        // the end of its messages. Either of two wordings is accepted.
        EXPECT_TRUE(reason == "The system cannot find the file specified." || reason == "File not found.") << reason;
        EXPECT_TRUE(other == "Cannot create a file when that file already exists." || other == "File already exists.")
            << other;
    } else {
        EXPECT_EQ(reason, "No such file or directory");
        EXPECT_EQ(other, "File exists");
    }
}

TEST(Platform, FullPathNamesAreJoinedAndCleanedByText) {
    std::string current;
    ASSERT_TRUE(platform::currentFolder(current));
    std::string full;
    ASSERT_TRUE(platform::fullPathName(".", full));
    EXPECT_EQ(full, current);
    // None of these folders exists, so the work is done on the text alone: ".." removes b, "."
    // removes itself, and a|c.txt remains below the current folder.
    ASSERT_TRUE(platform::fullPathName(native("a|b|..|.|c.txt"), full));
    std::string expected = current;
    // When the current folder is a root, its name already ends with a separator, and a second one
    // would spoil the expected text.
    if (expected.back() != platform::kSeparator) expected += platform::kSeparator;
    EXPECT_EQ(full, expected + "a" + platform::kSeparator + "c.txt");
    TemporaryFolder folder;
    // The first ".." takes away x and the last one z, which leaves y without a final separator.
    ASSERT_TRUE(platform::fullPathName(folder / "x|..|y|z|..", full));
    EXPECT_EQ(full, folder / "y");
    ASSERT_TRUE(platform::fullPathName(folder / "y|", full));
    // A final separator in the given name is kept, so "y" and "y|" stay different texts.
    EXPECT_EQ(full, folder / "y|");
    // The empty name fails, although "." stands for the current folder.
    EXPECT_FALSE(platform::fullPathName("", full));
}

TEST(Platform, DosDateAndTimeAsLocalFileTime) {
    std::uint64_t local = 0;
    // 2001-10-11 16:12:44
    ASSERT_TRUE(platform::dosDateTimeToLocalFileTime(0x2B4B, 0x8196, local));
    // 0x2B4B holds year 21 from 1980, month 10 and day 11; 0x8196 holds hour 16, minute 12 and 22
    // steps of two seconds. The fields are counted as if they were UTC, so no time zone enters
    // here.
    EXPECT_EQ(local, io::secondsToFileTime(1002816764u));
    // 1980-01-01 00:00:00, the first DOS moment.
    ASSERT_TRUE(platform::dosDateTimeToLocalFileTime(0x0021, 0x0000, local));
    // 0x0021 is year 0, month 1, day 1. Months and days count from 1, so a date word of zero names
    // no day.
    EXPECT_EQ(local, io::secondsToFileTime(315532800u));
    // 2000-02-29 exists.
    EXPECT_TRUE(platform::dosDateTimeToLocalFileTime((20 << 9) | (2 << 5) | 29, 0, local));
}

TEST(Platform, DosFieldsNamingNoMomentFail) {
    struct Case {
        const char* what;
        std::uint16_t date, time;
    };
    // Each case spoils one field and leaves the rest valid, so a failure points at one check. The
    // bit fields have room for such values: 4 bits hold month 13, 5 bits hour 24, 6 bits minute
    // 60. Seconds are stored halved, hence 30 for second 60.
    const Case cases[] = {
        {"month 0", (21 << 9) | (0 << 5) | 1, 0},
        {"month 13", (21 << 9) | (13 << 5) | 1, 0},
        {"day 0", (21 << 9) | (1 << 5) | 0, 0},
        {"April 31", (21 << 9) | (4 << 5) | 31, 0},
        {"February 29 of 2001", (21 << 9) | (2 << 5) | 29, 0},
        {"hour 24", 0x2B4B, 24 << 11},
        {"minute 60", 0x2B4B, 60 << 5},
        {"second 60", 0x2B4B, 30},
    };
    for (const Case& c : cases) {
        std::uint64_t local = 0;
        EXPECT_FALSE(platform::dosDateTimeToLocalFileTime(c.date, c.time, local)) << c.what;
    }
}

TEST(Platform, LocalFileTimeToUtcIsAWholeNumberOfQuarterHours) {
    std::uint64_t local = 0, utc = 0;
    ASSERT_TRUE(platform::dosDateTimeToLocalFileTime(0x2B4B, 0x8196, local));
    ASSERT_TRUE(platform::localFileTimeToUtc(local, utc));
    // The difference is taken as signed because west of Greenwich local time is behind UTC, and an
    // unsigned result would wrap to a huge number.
    std::int64_t offset = static_cast<std::int64_t>(local) - static_cast<std::int64_t>(utc);
    // A quarter of an hour is 9000000000 units, more than 32 bits hold, hence the LL. Quarters are
    // used because some zones are 30 or 45 minutes off the hour.
    EXPECT_EQ(offset % (15 * 60 * 10000000LL), 0);
    // No zone in use today is further from UTC than 14 hours. The test runs in whatever zone the
    // machine has, so it can check only such limits.
    EXPECT_LE(offset < 0 ? -offset : offset, 14 * 3600 * 10000000LL);
}

#ifndef _WIN32
// The C library follows TZ; Win32 takes its zone from the system.
class InTimeZone {
public:
    // TZ belongs to the whole process, so the zone holds for all code that runs while the object
    // lives. It must be a named local: a temporary would restore the old zone at once.
    explicit InTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        // The text is copied before setenv runs, since the pointer from getenv may not outlive a
        // change of the variable.
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // Changing the variable is not enough: tzset makes the C library read it again, here as in
        // the constructor.
        tzset();
    }

private:
    // Tells an unset TZ from an empty one. With glibc an empty value means UTC and an unset one
    // the system's zone, so restoring the wrong one would change later tests.
    bool hadOld_ = false;
    std::string old_;
};

TEST(Platform, LocalFileTimeToUtcFollowsTheZone) {
    std::uint64_t local = 0, utc = 0;
    ASSERT_TRUE(platform::dosDateTimeToLocalFileTime(0x2B4B, 0x8196, local));
    {
        InTimeZone zone("UTC-2");  // POSIX signs: two hours east of UTC
        ASSERT_TRUE(platform::localFileTimeToUtc(local, utc));
        EXPECT_EQ(utc, io::secondsToFileTime(1002816764u - 2 * 3600));  // 14:12:44 UTC
    }
    {
        // Daylight saving is the library's to decide, from the date itself.
        InTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // The rule reads: one hour east of UTC, and two from the last Sunday of March to the last
        // Sunday of October. Noon on 1 July and on 1 January 2001 fall on either side of it.
        std::uint64_t summer = 0, winter = 0;
        ASSERT_TRUE(platform::dosDateTimeToLocalFileTime((21 << 9) | (7 << 5) | 1, 12 << 11, summer));
        ASSERT_TRUE(platform::localFileTimeToUtc(summer, utc));
        // The offset must be that of the converted date, not of the day the test runs on, or one
        // of the two checks would fail in each half of the year.
        EXPECT_EQ(summer - utc, 2 * 3600 * 10000000ULL);
        ASSERT_TRUE(platform::dosDateTimeToLocalFileTime((21 << 9) | (1 << 5) | 1, 12 << 11, winter));
        ASSERT_TRUE(platform::localFileTimeToUtc(winter, utc));
        EXPECT_EQ(winter - utc, 1 * 3600 * 10000000ULL);
    }
    {
        InTimeZone zone("UTC0");
        // The C library's calendar functions count whole seconds. The 1234 units, 123.4
        // microseconds, show that the rest below a second is carried over.
        ASSERT_TRUE(platform::localFileTimeToUtc(local + 1234, utc));
        EXPECT_EQ(utc, local + 1234);
    }
}
#endif

TEST(Platform, SystemFolders) {
    std::string text;
    ASSERT_TRUE(platform::moduleFileName(text));
    // The module is the running test program, so its file must exist.
    EXPECT_NE(platform::attributes(text), platform::kNoAttributes) << text;
    ASSERT_TRUE(platform::temporaryFolder(text));
    // TemporaryFolder appends its own folder's name straight to this text and so depends on the
    // final separator.
    EXPECT_EQ(text.back(), platform::kSeparator);
    EXPECT_NE(platform::attributes(text) & platform::kDirectory, 0u);
    ASSERT_TRUE(platform::windowsFolder(text));
    // Only some text is asked for here and for the system folder, not that a folder of that name
    // exists.
    EXPECT_FALSE(text.empty());
    ASSERT_TRUE(platform::systemFolder(text));
    EXPECT_FALSE(text.empty());
}

TEST(Platform, TheTestProgramCarriesNoDataResource) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_FALSE(platform::findDataResource("DESTINATION", data, size));
}

TEST(Platform, TheTickCountDoesNotGoBack) {
    std::uint32_t first = platform::tickCount();
    std::uint32_t second = platform::tickCount();
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32. A step back by one would give 4294967295 and fail.
    EXPECT_LT(static_cast<std::uint32_t>(second - first), 60000u);  // modulo 2^32
}

}  // namespace
