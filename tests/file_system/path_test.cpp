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
    EXPECT_FALSE(Path::exists("D:"));  // on POSIX it would have been a relative name
#endif
}

TEST(Path, CreateFolderUnderAFileNamesTheFailingFolder) {
    TemporaryFolder folder;
    std::string file = folder / "file";
    folder.writeFile(file, "x");
    expectIoFailure([&] { Path::createFolder(folder / "file|sub|deeper"); }, "cannot create (directory) " + file);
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
    Path::ensureParentFolder("file-in-the-current-folder.txt");
}

TEST(Path, AbsoluteNames) {
    std::string current;
    ASSERT_TRUE(io::platform::currentFolder(current));
    std::string name;
    Path::absoluteName(name);
    EXPECT_EQ(name, current);

    TemporaryFolder folder;
    name = folder / "x|..|y|.|z";
    Path::absoluteName(name);
    EXPECT_EQ(name, folder / "y|z");

    name = "relative.txt";
    Path::absoluteName(name);
    EXPECT_EQ(name, current + (current.back() == io::platform::kSeparator ? "" : native("|")) + "relative.txt");
}

TEST(Path, AbsoluteNamesAreShortenedToFitTheBuffer) {
    TemporaryFolder folder;
    std::string name = folder / (std::string(300, 'n') + ".txt");
    Path::absoluteName(name);
    EXPECT_EQ(name.size(), 259u);
    EXPECT_EQ(name.substr(0, folder.path().size()), folder.path());
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
}

TEST(Path, AbsoluteNameFailsWhenNothingFits) {
    // A relative name that fills the buffer on its own cannot fit behind the
    // current folder, not even after shortening.
    std::string name(400, 'r');
    expectIoFailure([&] { Path::absoluteName(name); }, "cannot resolve " + std::string(400, 'r') + " to an absolute name");
    EXPECT_EQ(name, std::string(400, 'r'));
}

TEST(Path, IsNameCharRefusesExactlyTheForbiddenBytes) {
    std::set<int> forbidden = {'"', '*', '/', '<', '>', '?', '|', 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E, 0xBF};
    for (int c = 0; c < 0x20; ++c) forbidden.insert(c);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(Path::isNameChar(static_cast<unsigned char>(c)), forbidden.count(c) == 0) << c;
    }
    EXPECT_TRUE(Path::isNameChar(':'));
    EXPECT_TRUE(Path::isNameChar('\\'));
}

TEST(Path, CleanName) {
    struct Case {
        const char* name;  // "|" in names stands for the separator
        const char* cleaned;
        bool changed;
    };
    const Case cases[] = {
        {"a<b>c?.txt", "abc.txt", true},
        {"C:|dir|file.txt", "C:|dir|file.txt", false},
        {"tab\there", "tabhere", true},
        {"quote\"star*", "quotestar", true},
        {"high\xBF\x81\xE9", "high\xE9", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        std::string name = native(c.name);
        EXPECT_EQ(Path::cleanName(name), c.changed) << c.name;
        EXPECT_EQ(name, native(c.cleaned)) << c.name;
    }
}

#ifdef _WIN32
TEST(Path, CleanNameDropsTheSlashButKeepsBackslashAndColon) {
    std::string name = "C:\\a/b:c";
    EXPECT_TRUE(Path::cleanName(name));
    EXPECT_EQ(name, "C:\\ab:c");
}
#else
TEST(Path, CleanNameKeepsTheSlashBackslashAndColon) {
    std::string name = "/a\\b:c";
    EXPECT_FALSE(Path::cleanName(name));
}
#endif

TEST(Path, MakeUniqueLeavesFreeNamesAlone) {
    TemporaryFolder folder;
    std::string name = folder / "free.txt";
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
    for (int i = 1; i <= 999; ++i) folder.writeFile(folder / ("full_" + std::to_string(i) + ".dat"), "");
    std::string name = folder / "full.dat";
    expectIoFailure([&] { Path::makeUnique(name, 999); },
                    "io::Path::makeUnique() cannot resolve name conflict for " + (folder / "full_999.dat"));
    EXPECT_EQ(name, folder / "full_999.dat");

    name = folder / "full.dat";
    expectIoFailure([&] { Path::makeUnique(name, 0); },
                    "io::Path::makeUnique() cannot resolve name conflict for " + (folder / "full.dat"));
    EXPECT_EQ(name, folder / "full.dat");
}

TEST(Path, Truncate) {
    struct Case {
        const char* name;  // "|" stands for the separator
        std::size_t limit;
        const char* result;  // nullptr: unchanged
    };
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
    expectIoFailure([&] { Path::truncate(name, 20); }, "cannot truncate " + name);
    EXPECT_EQ(name, native("C:|a-very-long-folder-name|x"));
    name = native("C:|abcdefghij|long-name");  // 14 + 6 = 20 still fits
    EXPECT_TRUE(Path::truncate(name, 20));
    EXPECT_EQ(name, native("C:|abcdefghij|long-n"));
}

}  // namespace
