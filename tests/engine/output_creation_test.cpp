// Output creation of the format reader: where an entry goes below the
// destination, and how files and folders are made there without
// overwriting anything.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/exceptions.h"
#include "engine/format_reader.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/path.h"
#include "file_system/platform.h"
#include "file_system/expect_io_failure.h"
#include "file_system/temporary_folder.h"
#include "support/failure_text.h"

namespace {

using io::test::native;

constexpr bool kWindows = io::platform::kSeparator == '\\';

class Reader : public morva5::FormatReader {
public:
    using FormatReader::FormatReader;
};

struct NameJournal {
    std::vector<std::string> names;
    static bool listen(const char* path, void* self) {
        static_cast<NameJournal*>(self)->names.emplace_back(path);
        return true;
    }
};

class OutputCreation : public testing::Test {
protected:
    OutputCreation() : reader(unpacker, 0) {
        unpacker.setDestination(folder.path());
        unpacker.events().outputNameChanged.add(&NameJournal::listen, &journal);
        reader.beginOutput();
    }

    // Resolves and creates a file entry the way the Zip reader does; returns
    // the path created.
    std::string extractFile(const std::string& entry, const std::string& contents = "new") {
        std::string path = reader.resolveOutputName(entry);
        io::File file;
        reader.createOutputFile(file, path, 256);
        file.write(contents.data(), static_cast<std::uint32_t>(contents.size()));
        file.close();
        return path;
    }

    std::string extractFolder(const std::string& entry) {
        std::string path = reader.resolveOutputName(entry);
        reader.createOutputFolder(path, 256);
        return path;
    }

    std::string under(const std::string& relative) const { return folder / relative; }

    io::test::TemporaryFolder folder;
    morva5::Unpacker unpacker;
    Reader reader;
    NameJournal journal;
};

using test::failureOf;

// The system's reason that an action's failure carries.
template <typename F>
std::string reasonOf(F&& action) {
    try {
        action();
    } catch (const un::exception& e) {
        return e.reason();
    }
    return "no exception";
}

// resolveOutputName alone, with nothing in the destination.
struct ResolveCase {
    const char* name;
    std::string entry;
    std::string path;         // relative to the destination, "|" for the separator; "" for nothing
    std::string windowsPath;  // where Windows naming rules give another path ("" if the same)
    bool changed;             // creating the path announces a changed name (on Windows
                              // also whenever windowsPath differs from path)
};

class ResolveOutputName : public OutputCreation, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveOutputName, PathBelowTheDestination) {
    const ResolveCase& c = GetParam();
    const std::string& expected = kWindows && !c.windowsPath.empty() ? c.windowsPath : c.path;
    const std::string path = reader.resolveOutputName(c.entry);
    if (expected.empty()) {
        EXPECT_EQ(path, "");
        return;
    }
    EXPECT_EQ(path, under(expected));
    std::string created = path;
    io::File file;
    reader.createOutputFile(file, created, 256);
    file.close();
    EXPECT_EQ(created, path);
    EXPECT_TRUE(io::Path::exists(path));
    const bool changed = c.changed || (kWindows && !c.windowsPath.empty());
    EXPECT_EQ(journal.names.size(), changed ? 1u : 0u);
}

// Windows rows: what Windows forbids goes, trailing dots and blanks are
// trimmed before a component is judged, devices are renamed; elsewhere
// only control characters go.  Names beyond ASCII pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveOutputName,
    testing::Values(
        ResolveCase{"nested", "a/b/c.txt", "a|b|c.txt", "", false},
        ResolveCase{"backslashSeparates", "a\\b.txt", "a|b.txt", "", false},
        ResolveCase{"dotDotRemoved", "../../x.txt", "x.txt", "", true},
        ResolveCase{"dotDotInside", "a/../b/..", "a|b", "", true},
        ResolveCase{"onlyDotDot", "..", "", "", false},
        ResolveCase{"dotDotBackslash", "..\\..\\x.txt", "x.txt", "", true},
        // A leading separator and tar's "./" name the destination itself.
        ResolveCase{"leadingSlash", "/abs/x.txt", "abs|x.txt", "", false},
        ResolveCase{"dotSlash", "./readme.txt", "readme.txt", "", false},
        ResolveCase{"dotSlashFolder", "./bin/x", "bin|x", "", false},
        ResolveCase{"doubleSlash", "a//b", "a|b", "", false},
        ResolveCase{"onlySlash", "/", "", "", false},
        ResolveCase{"controlCharacters", "tab\tname\x01.txt", "tabname.txt", "", true},
        ResolveCase{"latin", "\xC3\x81ngel.txt", "\xC3\x81ngel.txt", "", false},
        ResolveCase{"cyrillic", "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.txt",
                    "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.txt", "", false},
        ResolveCase{"japanese", "\xE3\x81\xAE/\xE4\xB8\x80.txt", "\xE3\x81\xAE|\xE4\xB8\x80.txt", "", false},
        ResolveCase{"emoji", "\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80.txt", "", false},
        ResolveCase{"forbidden", "what?.txt", "what?.txt", "what.txt", false},
        ResolveCase{"allForbidden", "d/<>\"*?", "d|<>\"*?", "d", false},
        ResolveCase{"trailingDots", "Misc.../b.txt", "Misc...|b.txt", "Misc|b.txt", false},
        ResolveCase{"trailingDotBlank", "a. /b.txt", "a. |b.txt", "a|b.txt", false},
        ResolveCase{"trailingBlank", "a /b.txt", "a |b.txt", "a|b.txt", false},
        ResolveCase{"dotDotBlank", "top/.. /x", "top|.. |x", "top|x", false},
        ResolveCase{"driveLetter", "C:/x.txt", "C:|x.txt", "C|x.txt", false},
        ResolveCase{"stream", "a.txt:hidden", "a.txt:hidden", "a.txthidden", false},
        ResolveCase{"device", "aux.txt", "aux.txt", "_aux.txt", false},
        ResolveCase{"deviceBare", "NUL", "NUL", "_NUL", false},
        ResolveCase{"deviceLowerInFolder", "sub/com1.log", "sub|com1.log", "sub|_com1.log", false},
        ResolveCase{"deviceFolder", "lpt9/x", "lpt9|x", "_lpt9|x", false},
        ResolveCase{"deviceSuperscript", "COM\xC2\xB9.txt", "COM\xC2\xB9.txt", "_COM\xC2\xB9.txt", false},
        ResolveCase{"notADevice", "console.txt", "console.txt", "", false},
        ResolveCase{"com10NotADevice", "com10", "com10", "", false}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });

TEST_F(OutputCreation, NewNestedFileGetsItsParentsAndNoRename) {
    unpacker.setDestination(folder.path());  // no final separator
    reader.beginOutput();
    EXPECT_EQ(extractFile("a/b/c.txt"), under("a|b|c.txt"));
    EXPECT_TRUE(io::Path::isFolder(under("a|b")));
    EXPECT_EQ(folder.readFile(under("a|b|c.txt")), "new");
    EXPECT_TRUE(journal.names.empty());
}

TEST_F(OutputCreation, DestinationWithFinalSeparator) {
    unpacker.setDestination(folder.path() + io::platform::kSeparator);
    reader.beginOutput();
    EXPECT_EQ(reader.resolveOutputName("x"), under("x"));
}

TEST_F(OutputCreation, ExistingTopLevelFolderGetsANumberedSiblingForAllItsEntries) {
    io::Path::createFolder(under("a"));
    folder.writeFile(under("a|keep.txt"), "old");
    EXPECT_EQ(extractFile("a/b/c.txt"), under("a_1|b|c.txt"));
    EXPECT_EQ(extractFile("a/d.txt"), under("a_1|d.txt"));
    EXPECT_EQ(extractFile("a/keep.txt"), under("a_1|keep.txt"));
    EXPECT_EQ(folder.readFile(under("a|keep.txt")), "old");
    // The renaming is decided in resolveOutputName, not announced.
    EXPECT_TRUE(journal.names.empty());
}

TEST_F(OutputCreation, TopLevelFolderMadeByThisPassKeepsItsName) {
    EXPECT_EQ(extractFile("a/x.txt"), under("a|x.txt"));
    EXPECT_EQ(extractFile("a/y.txt"), under("a|y.txt"));
}

TEST_F(OutputCreation, ClearedMapMeansTheNextPassRenames) {
    extractFile("a/x.txt");
    reader.beginOutput();
    EXPECT_EQ(reader.resolveOutputName("a/y.txt"), under("a_1|y.txt"));
}

TEST_F(OutputCreation, TakenFileNameGetsTheFirstFreeVariantAndIsAnnounced) {
    folder.writeFile(under("readme.txt"), "old");
    folder.writeFile(under("notes.txt"), "old");
    folder.writeFile(under("notes_1.txt"), "old");
    EXPECT_EQ(reader.resolveOutputName("readme.txt"), under("readme.txt"));
    EXPECT_EQ(extractFile("readme.txt"), under("readme_1.txt"));
    EXPECT_EQ(extractFile("notes.txt"), under("notes_2.txt"));
    EXPECT_EQ(journal.names,
              (std::vector<std::string>{under("readme_1.txt"), under("notes_2.txt")}));
    EXPECT_EQ(folder.readFile(under("readme.txt")), "old");
    EXPECT_EQ(folder.readFile(under("notes_1.txt")), "old");
}

TEST_F(OutputCreation, ForbiddenCharactersAreRemovedThenConflictsResolved) {
    EXPECT_EQ(extractFile("what\x02.txt"), under("what.txt"));
    EXPECT_EQ(extractFile("wh\x1F" "at\x02.txt"), under("what_1.txt"));
    EXPECT_EQ(journal.names, (std::vector<std::string>{under("what.txt"), under("what_1.txt")}));
}

// The top-level folder is judged by the name it will have: "a\x01" is "a".
TEST_F(OutputCreation, ExistingTopLevelFolderIsFoundUnderAForbiddenCharacter) {
    io::Path::createFolder(under("a"));
    folder.writeFile(under("a|keep.txt"), "old");
    EXPECT_EQ(extractFile("a\x01/x.txt"), under("a_1|x.txt"));
    EXPECT_EQ(extractFile("a/y.txt"), under("a_1|y.txt"));
    EXPECT_FALSE(io::Path::exists(under("a|x.txt")));
    EXPECT_EQ(journal.names, (std::vector<std::string>{under("a_1|x.txt")}));
}

TEST_F(OutputCreation, LeadingSlashExtractsBelowTheDestination) {
    EXPECT_EQ(extractFile("/abs/x.txt"), under("abs|x.txt"));
    EXPECT_EQ(extractFile("/abs/y.txt"), under("abs|y.txt"));
    EXPECT_FALSE(io::Path::exists(under("_1")));
}

TEST_F(OutputCreation, DriveLetterEntry) {
    const std::string path = extractFile("C:/x.txt");
    if (kWindows) {
        // The colon would name a drive or a stream: it is removed.
        EXPECT_EQ(path, under("C|x.txt"));
        EXPECT_EQ(journal.names, (std::vector<std::string>{under("C|x.txt")}));
    } else {
        // An ordinary character here.
        EXPECT_EQ(path, under("C:|x.txt"));
        EXPECT_TRUE(journal.names.empty());
    }
}

// Windows device names and streams never reach the system as such.
struct DeviceCase {
    const char* name;
    std::string entry;
    std::string windowsPath;
};

class DeviceEntries : public OutputCreation, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceEntries, BecomePlainFilesBelowTheDestination) {
    const DeviceCase& c = GetParam();
    const std::string path = extractFile(c.entry, "data");
    if (!kWindows) {
        EXPECT_EQ(path, under(native(c.entry)));
        EXPECT_TRUE(journal.names.empty());
        return;
    }
    EXPECT_EQ(path, under(c.windowsPath));
    EXPECT_EQ(journal.names, (std::vector<std::string>{under(c.windowsPath)}));
    EXPECT_EQ(folder.readFile(path), "data");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceEntries,
    testing::Values(DeviceCase{"aux", "aux.txt", "_aux.txt"},
                    DeviceCase{"nul", "nul.txt", "_nul.txt"},
                    DeviceCase{"conUpper", "CON", "_CON"},
                    DeviceCase{"prnTwoDots", "Prn.tar.gz", "_Prn.tar.gz"},
                    DeviceCase{"com1InFolder", "sub/COM1.log", "sub|_COM1.log"},
                    DeviceCase{"lpt1Folder", "LPT1/x.txt", "_LPT1|x.txt"},
                    DeviceCase{"trailingBlank", "con .log", "_con .log"},
                    DeviceCase{"stream", "a.txt:secret", "a.txtsecret"},
                    DeviceCase{"streamOnDevice", "nul:x", "nulx"},
                    DeviceCase{"deviceAfterColon", "x:aux", "xaux"}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

TEST_F(OutputCreation, DeviceFolderEntryIsRenamedAndAnnounced) {
    const std::string path = extractFolder("con");
    EXPECT_TRUE(io::Path::isFolder(path));
    if (kWindows) {
        EXPECT_EQ(path, under("_con"));
        EXPECT_EQ(journal.names, (std::vector<std::string>{under("_con")}));
    } else {
        EXPECT_EQ(path, under("con"));
        EXPECT_TRUE(journal.names.empty());
    }
}

TEST_F(OutputCreation, DestinationItselfIsNotMadeSafe) {
    // On Windows the destination carries a drive colon; it stays.
    const std::string path = extractFile("f.txt");
    EXPECT_EQ(path.substr(0, folder.path().size()), folder.path());
    EXPECT_TRUE(journal.names.empty());
}

// A component longer than the system takes (255 UTF-16 units on Windows,
// 255 bytes elsewhere) is cut, keeping its extension; a long path of short
// components stays whole.
TEST_F(OutputCreation, OverLongComponentIsCutKeepingItsExtension) {
    const std::string base(300, 'x');
    const std::string path = extractFile("d/" + base + ".txt");
    EXPECT_EQ(path, under("d|" + std::string(251, 'x') + ".txt"));
    EXPECT_EQ(journal.names, (std::vector<std::string>{path}));
    EXPECT_EQ(folder.readFile(path), "new");
}

TEST_F(OutputCreation, LongFolderComponentIsCutTheSameWayForEveryEntry) {
    const std::string long_(300, 'f');
    const std::string first = extractFile(long_ + "/a.txt");
    const std::string second = extractFile(long_ + "/b.txt");
    EXPECT_EQ(first, under(std::string(255, 'f') + "|a.txt"));
    EXPECT_EQ(second, under(std::string(255, 'f') + "|b.txt"));
}

TEST_F(OutputCreation, DeepPathOfShortComponentsStaysWhole) {
    std::string entry;
    for (int i = 0; i < 40; ++i) entry += "component-" + std::to_string(i) + "/";
    entry += "leaf.txt";  // about 480 characters below the destination
    std::string expected = entry;
    for (char& c : expected) {
        if (c == '/') c = '|';
    }
    EXPECT_EQ(extractFile(entry, "deep"), under(expected));
    EXPECT_EQ(folder.readFile(under(expected)), "deep");
    EXPECT_TRUE(journal.names.empty());
}

TEST_F(OutputCreation, CutComponentThatIsTakenGetsAFreeVariantWithinTheLimit) {
    const std::string entry = "d/" + std::string(300, 'x') + ".txt";
    const std::string first = extractFile(entry, "first");
    const std::string second = extractFile(entry, "second");
    EXPECT_EQ(second, under("d|" + std::string(249, 'x') + "_1.txt"));
    EXPECT_EQ(folder.readFile(first), "first");
    EXPECT_EQ(folder.readFile(second), "second");
}

#ifndef _WIN32
// Permissions stored by Unix hosts: files at once, folders when the pass
// ends, so that a folder without write permission still takes its entries.
TEST_F(OutputCreation, PermissionsLessTheCreationMaskFoldersLast) {
    const std::uint32_t mask = io::platform::creationMask();
    std::string tool = reader.resolveOutputName("bin/tool");
    {
        io::File file;
        reader.createOutputFile(file, tool, 256, 0755);
    }
    const std::string locked = extractFolder("locked");
    reader.deferFolderPermissions(locked, 0555);
    const std::string inside = extractFile("locked/inside.txt", "in");
    const auto modeOf = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(tool), 0755u & ~mask);
    EXPECT_NE(modeOf(locked), 0555u & ~mask);
    reader.finishOutput();
    EXPECT_EQ(modeOf(locked), 0555u & ~mask);
    EXPECT_EQ(folder.readFile(inside), "in");
    io::platform::setPermissions(locked, 0755);  // so the folder can be cleaned up
}
#endif

TEST_F(OutputCreation, FolderEntries) {
    EXPECT_EQ(extractFolder("docs"), under("docs"));
    EXPECT_TRUE(io::Path::isFolder(under("docs")));
    EXPECT_EQ(extractFolder("a/b/c"), under("a|b|c"));
    EXPECT_TRUE(io::Path::isFolder(under("a|b")));
    EXPECT_TRUE(journal.names.empty());
}

// A folder entry after its files (jars put META-INF/maven/ first) is the
// folder they went into, and a folder entry named twice is one folder.
TEST_F(OutputCreation, FolderEntryAfterItsFilesIsTheirFolder) {
    extractFile("pics/a.png", "a");
    extractFile("META-INF/maven/x/pom.xml", "pom");
    EXPECT_EQ(extractFolder("pics"), under("pics"));
    EXPECT_EQ(extractFolder("META-INF/maven"), under("META-INF|maven"));
    EXPECT_EQ(extractFolder("META-INF"), under("META-INF"));
    EXPECT_EQ(extractFolder("docs"), under("docs"));
    EXPECT_EQ(extractFolder("docs"), under("docs"));
    EXPECT_EQ(extractFile("pics/b.png", "b"), under("pics|b.png"));
    EXPECT_EQ(folder.readFile(under("pics|a.png")), "a");
    EXPECT_FALSE(io::Path::exists(under("pics_1")));
    EXPECT_FALSE(io::Path::exists(under("META-INF|maven_1")));
    EXPECT_FALSE(io::Path::exists(under("docs_1")));
    EXPECT_TRUE(journal.names.empty());
}

// File a/b, then folder a/b/, then a/b/c: the folder takes a numbered
// variant, and whatever comes below the name later goes into that one.
TEST_F(OutputCreation, NumberedVariantOfAFolderHoldsForEveryLaterEntry) {
    EXPECT_EQ(extractFile("a/b", "file"), under("a|b"));
    EXPECT_EQ(extractFolder("a/b"), under("a|b_1"));
    EXPECT_EQ(extractFile("a/b/c", "c"), under("a|b_1|c"));
    EXPECT_EQ(extractFolder("a/b/d"), under("a|b_1|d"));
    EXPECT_EQ(folder.readFile(under("a|b")), "file");
    EXPECT_FALSE(io::Path::exists(under("a|b_2")));
    EXPECT_EQ(journal.names,
              (std::vector<std::string>{under("a|b_1"), under("a|b_1|c"), under("a|b_1|d")}));
}

// Where names ignore case (Windows), folders this pass made are found
// again in any case, top-level ones too, under the spelling made first;
// that is no change of name.  Elsewhere each spelling is a folder of its own.
TEST_F(OutputCreation, FoldersDifferingOnlyInCase) {
    struct Row {
        std::string entry;  // a folder entry without its final slash ends in "/"
        std::string windowsPath, nativePath;
    };
    const std::vector<Row> rows = {
        {"App/Data/a.txt", "App|Data|a.txt", "App|Data|a.txt"},
        {"App/DATA/b.txt", "App|Data|b.txt", "App|DATA|b.txt"},
        {"app/c.txt", "App|c.txt", "app|c.txt"},
        {"\xC3\x84rger/", "\xC3\x84rger", "\xC3\x84rger"},  // Ärger
        {"\xC3\xA4RGER/", "\xC3\x84rger", "\xC3\xA4RGER"},  // äRGER
        {"\xC3\xA4RGER/d.txt", "\xC3\x84rger|d.txt", "\xC3\xA4RGER|d.txt"},
    };
    for (const Row& row : rows) {
        const bool isFolder = row.entry.back() == '/';
        const std::string path = isFolder ? extractFolder(row.entry.substr(0, row.entry.size() - 1))
                                          : extractFile(row.entry, row.entry);
        EXPECT_EQ(path, under(kWindows ? row.windowsPath : row.nativePath)) << row.entry;
        if (!isFolder) {
            EXPECT_EQ(folder.readFile(path), row.entry);
        }
    }
    EXPECT_TRUE(journal.names.empty());
}

// The same for a folder let go of meanwhile, opened again by its name.
TEST_F(OutputCreation, FolderLetGoOfIsFoundAgainInAnyCase) {
    extractFile("App/Data/a.txt", "a");
    for (std::size_t i = 0; i <= morva5::OutputFolders::kHeld; ++i) extractFile("f" + std::to_string(i) + "/x", "x");
    const std::string b = extractFile("APP/DATA/b.txt", "b");
    EXPECT_EQ(b, under(kWindows ? "App|Data|b.txt" : "APP|DATA|b.txt"));
    EXPECT_EQ(folder.readFile(b), "b");
    EXPECT_TRUE(journal.names.empty());
}

// Files differing only in case are two files everywhere: where names
// ignore case the second takes a numbered variant.
TEST_F(OutputCreation, FilesDifferingOnlyInCase) {
    const std::string first = extractFile("App/readme.txt", "first");
    const std::string second = extractFile("App/README.TXT", "second");
    EXPECT_EQ(first, under("App|readme.txt"));
    EXPECT_EQ(second, under(kWindows ? "App|README_1.TXT" : "App|README.TXT"));
    EXPECT_EQ(folder.readFile(first), "first");
    EXPECT_EQ(folder.readFile(second), "second");
    EXPECT_EQ(journal.names, kWindows ? std::vector<std::string>{second} : std::vector<std::string>{});
}

TEST_F(OutputCreation, FolderWithZeroAttemptsFailsAtOnce) {
    std::string path = reader.resolveOutputName("docs");
    EXPECT_EQ(failureOf([&] { reader.createOutputFolder(path, 0); }),
              "Output: cannot create an output file in morva5::FormatReader::createOutputFolder()");
    EXPECT_FALSE(io::Path::exists(under("docs")));
}

// A name taken by anything this extraction did not make is a conflict:
// the folder that is needed takes a numbered variant.
TEST_F(OutputCreation, FileInTheWayOfAFolderGivesItANumberedVariant) {
    folder.writeFile(under("plain"), "a file in the way");
    EXPECT_EQ(extractFile("plain/x.txt", "x"), under("plain_1|x.txt"));
    EXPECT_EQ(extractFile("plain/y.txt", "y"), under("plain_1|y.txt"));
    std::string path = under("plain|sub");
    reader.createOutputFolder(path, 256);
    EXPECT_EQ(path, under("plain_1|sub"));
    EXPECT_EQ(folder.readFile(under("plain")), "a file in the way");
}

TEST_F(OutputCreation, DestinationThatCannotBeMadeFailsWithTheFileSystemMessage) {
    folder.writeFile(under("plain"), "a file in the way");
    unpacker.setDestination(under("plain|destination"));
    reader.beginOutput();
    std::string path = reader.resolveOutputName("x.txt");
    io::File file;
    EXPECT_EQ(failureOf([&] { reader.createOutputFile(file, path, 256); }),
              "Output: cannot create (directory) " + under("plain"));
    EXPECT_TRUE(io::test::Reason({"File exists", "Cannot create a file when that file already exists.",
                                  "File already exists."})
                    .matches(reasonOf([&] { reader.createOutputFile(file, path, 256); })));
}

// On Windows a file is reached by its whole name: an entry whose path
// would be longer than the long form takes fails, and nothing of it is
// made.  Elsewhere folders are reached relative to their parents, and the
// path may be longer than a name the system takes whole.
TEST_F(OutputCreation, PathLongerThanWindowsTakes) {
    std::string entry;
    while (entry.size() < 33000) entry += std::string(200, 'd') + "/";
    const std::string folderPath = reader.resolveOutputName(entry);
    const std::string filePath = reader.resolveOutputName(entry + "leaf.txt");
    if (!kWindows) {
        EXPECT_EQ(extractFile(entry + "leaf.txt", "deep"), filePath);
        return;
    }
    io::File file;
    std::string path = filePath;
    EXPECT_EQ(failureOf([&] { reader.createOutputFile(file, path, 256); }),
              "Output: cannot create a path longer than the system allows: " + filePath);
    path = folderPath;
    EXPECT_EQ(failureOf([&] { reader.createOutputFolder(path, 256); }),
              "Output: cannot create a path longer than the system allows: " + folderPath);
    EXPECT_FALSE(io::Path::exists(under(std::string(200, 'd'))));
    EXPECT_TRUE(journal.names.empty());
}

// Another program renames a folder of the extraction and puts a link to a
// folder outside in its place, between two entries: what follows is still
// written in the folder held open, never outside; a folder let go of (more
// than are held) is opened again link by link refused.  Windows refuses the
// rename of a held folder.
#ifdef _WIN32
TEST_F(OutputCreation, HeldFolderCannotBeRenamed) {
    extractFile("a/first.txt", "1");
    EXPECT_NE(std::rename(under("a").c_str(), under("moved").c_str()), 0);
}
#else
TEST_F(OutputCreation, FolderSwappedForALinkRedirectsNothing) {
    io::test::TemporaryFolder outside;
    extractFile("a/first.txt", "1");
    ASSERT_EQ(std::rename(under("a").c_str(), under("moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), under("a").c_str()), 0);
    extractFile("a/second.txt", "2");
    EXPECT_EQ(folder.readFile(under("moved|second.txt")), "2");
    EXPECT_FALSE(io::Path::exists(outside / "second.txt"));
}

TEST_F(OutputCreation, FolderLetGoOfAndSwappedForALinkIsRefused) {
    io::test::TemporaryFolder outside;
    extractFile("a/first.txt", "1");
    for (std::size_t i = 0; i <= morva5::OutputFolders::kHeld; ++i) extractFile("f" + std::to_string(i) + "/x", "x");
    ASSERT_EQ(std::rename(under("a").c_str(), under("moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), under("a").c_str()), 0);
    EXPECT_EQ(failureOf([&] { extractFile("a/second.txt", "2"); }), "Output: cannot create (directory) " + under("a"));
    EXPECT_FALSE(io::Path::exists(outside / "second.txt"));
}
#endif

// A file handed to another thread may outlive the hold on its folder: it
// is deleted through that folder held again, never through a link put in
// its place.
TEST_F(OutputCreation, FileWhoseFolderWasLetGoOfIsDeletedInItHeldAgain) {
    std::string path = reader.resolveOutputName("a/b/late.txt");
    io::File file;
    reader.createOutputFile(file, path, 256);
    file.close();
    for (std::size_t i = 0; i <= morva5::OutputFolders::kHeld; ++i) extractFile("f" + std::to_string(i) + "/x", "x");
    EXPECT_TRUE(reader.deleteOutputFile(file));
    EXPECT_FALSE(io::Path::exists(under("a|b|late.txt")));
    EXPECT_TRUE(io::Path::exists(under("a|b")));
}

#ifndef _WIN32
TEST_F(OutputCreation, FileWhoseFolderWasLetGoOfAndSwappedForALinkStays) {
    io::test::TemporaryFolder outside;
    std::string path = reader.resolveOutputName("a/late.txt");
    io::File file;
    reader.createOutputFile(file, path, 256);
    file.close();
    for (std::size_t i = 0; i <= morva5::OutputFolders::kHeld; ++i) extractFile("f" + std::to_string(i) + "/x", "x");
    ASSERT_EQ(std::rename(under("a").c_str(), under("moved").c_str()), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), under("a").c_str()), 0);
    outside.writeFile(outside / "late.txt", "outside");
    EXPECT_FALSE(reader.deleteOutputFile(file));
    EXPECT_EQ(outside.readFile(outside / "late.txt"), "outside");
    EXPECT_TRUE(io::Path::exists(under("moved|late.txt")));
}
#endif

TEST_F(OutputCreation, FileWithZeroAttemptsFailsAndCreatesNothing) {
    std::string path = reader.resolveOutputName("x.txt");
    io::File file;
    EXPECT_EQ(failureOf([&] { reader.createOutputFile(file, path, 0); }),
              "Output: cannot create an output file in morva5::FormatReader::createOutputFile()");
    EXPECT_FALSE(io::Path::exists(under("x.txt")));
}

TEST_F(OutputCreation, ExistingTopLevelFileIsLeftToFileCreation) {
    folder.writeFile(under("top"), "old");
    EXPECT_EQ(reader.resolveOutputName("top"), under("top"));
    EXPECT_EQ(extractFile("top"), under("top_1"));
    EXPECT_EQ(folder.readFile(under("top")), "old");
}

}  // namespace

namespace {

// Names that try to climb out of the destination.
class EscapingEntries : public OutputCreation, public testing::WithParamInterface<const char*> {};

TEST_P(EscapingEntries, StayBelowTheDestination) {
    const std::string marker = "escape-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    std::string entry = GetParam();
    const std::size_t at = entry.find('@');
    entry.replace(at, 1, marker);
    std::string parent = folder / "..";
    io::Path::absoluteName(parent);
    const std::string path = extractFile(entry, "data");
    // What the system makes of the path, "." and ".." and trailing blanks
    // and dots included.
    std::string absolute = path;
    io::Path::absoluteName(absolute);
    const std::string inside = folder.path() + io::platform::kSeparator;
    EXPECT_EQ(absolute.substr(0, inside.size()), inside) << path;
    EXPECT_EQ(folder.readFile(path), "data");
    EXPECT_FALSE(io::Path::exists(parent + io::platform::kSeparator + marker));
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapingEntries,
                         testing::Values("../@", "..\\@", "../../@", "a/../../@", "./../@",
                                         ".. /@", "..  /@", "../. /@", ".../@", "... /@",
                                         "a/.. /.. /@", ".. ./@", "/../@", "//@", "\\\\@",
                                         // ".." only once name cleaning has removed what
                                         // cannot stand in a name there.
                                         ".?./@", "..?/@", "?../@", ".\x01./@", "a/..*/..|/@",
                                         "..:/@", ":../@", "a/..</..:/@", "..\x1F/@"));

// ------------------------------------------------- overwrite policies

// Extraction into a destination that holds an earlier tree: never gives
// numbered variants; replace puts every file in its old one's place once
// written, merging folders; newer replaces only older files.  A folder is
// never replaced by a file.
class Overwrite : public OutputCreation {
protected:
    // Creates and completes a file entry as the pipeline does; what became
    // of the file there, and the path.
    std::pair<morva5::ExistingFile, std::string> extractOver(const std::string& entry,
                                                            std::optional<std::uint64_t> modified = {}) {
        std::string path = reader.resolveOutputName(entry);
        io::File file;
        const morva5::ExistingFile existing = reader.createOutputFile(file, path, 256, std::nullopt, modified);
        if (existing != morva5::ExistingFile::kept) {
            file.write("new", 3);
            file.close();
            if (existing == morva5::ExistingFile::replaced) reader.replaceOutputFile(file, path);
        }
        return {existing, path};
    }
    void begin(morva5::OverwritePolicy policy) {
        unpacker.setOverwrite(policy);
        reader.beginOutput();
    }
};

TEST_F(Overwrite, ReplaceTakesFilesAndMergesFolders) {
    io::Path::createFolder(under("pkg"));
    folder.writeFile(under("pkg|tool.exe"), "old");
    folder.writeFile(under("config.ini"), "old");
    begin(morva5::OverwritePolicy::replace);
    EXPECT_EQ(extractOver("pkg/tool.exe"), std::make_pair(morva5::ExistingFile::replaced, under("pkg|tool.exe")));
    EXPECT_EQ(extractOver("config.ini"), std::make_pair(morva5::ExistingFile::replaced, under("config.ini")));
    EXPECT_EQ(extractOver("pkg/new.txt"), std::make_pair(morva5::ExistingFile::none, under("pkg|new.txt")));
    EXPECT_EQ(folder.readFile(under("pkg|tool.exe")), "new");
    EXPECT_EQ(folder.readFile(under("config.ini")), "new");
    // Nothing else: no variant, no temporary file left.
    EXPECT_FALSE(io::Path::exists(under("pkg_1")));
    EXPECT_EQ(journal.names, std::vector<std::string>{});
}

TEST_F(Overwrite, AFolderIsNeverReplacedByAFile) {
    io::Path::createFolder(under("data"));
    folder.writeFile(under("data|inside.txt"), "kept");
    begin(morva5::OverwritePolicy::replace);
    EXPECT_EQ(extractOver("data"), std::make_pair(morva5::ExistingFile::none, under("data_1")));
    EXPECT_EQ(folder.readFile(under("data|inside.txt")), "kept");
}

TEST_F(Overwrite, NewerReplacesOnlyOlderFiles) {
    folder.writeFile(under("old.txt"), "old");
    folder.writeFile(under("same.txt"), "old");
    std::uint64_t now = 0;
    ASSERT_EQ(io::platform::fileTime(under("old.txt"), io::platform::TimeKind::modification, now),
              io::platform::TimeQuery::done);
    const std::uint64_t second = 10000000;
    begin(morva5::OverwritePolicy::newer);
    EXPECT_EQ(extractOver("old.txt", now + 3 * second).first, morva5::ExistingFile::replaced);
    EXPECT_EQ(extractOver("same.txt", now + second).first, morva5::ExistingFile::kept);
    EXPECT_EQ(extractOver("fresh.txt", now).first, morva5::ExistingFile::none);
    EXPECT_EQ(folder.readFile(under("old.txt")), "new");
    EXPECT_EQ(folder.readFile(under("same.txt")), "old");
}

// A read-only file stays as it is, and the entry fails naming it; what was
// written for it goes.
TEST_F(Overwrite, AReadOnlyFileIsNotReplaced) {
    folder.writeFile(under("locked.txt"), "old");
    // Read-only by the platform's own means: the attribute, the mode.
    io::platform::setAttributes(under("locked.txt"), io::platform::kReadOnly);
    io::platform::setPermissions(under("locked.txt"), 0444);
    begin(morva5::OverwritePolicy::replace);
    std::string path = reader.resolveOutputName("locked.txt");
    io::File file;
    ASSERT_EQ(reader.createOutputFile(file, path, 256), morva5::ExistingFile::replaced);
    file.close();
    EXPECT_EQ(failureOf([&] { reader.replaceOutputFile(file, path); }),
              "I/O: io::File::rename() cannot rename to " + under("locked.txt"));
    file.unlink(false);
    EXPECT_EQ(folder.readFile(under("locked.txt")), "old");
    io::platform::setAttributes(under("locked.txt"), io::platform::kNormal);
    io::platform::setPermissions(under("locked.txt"), 0644);
}

#ifdef _WIN32
// A file another program holds open (without sharing its deletion, as
// programs open files) is not replaced on Windows: the entry fails, the
// old file stays.
TEST_F(Overwrite, AFileInUseIsNotReplaced) {
    folder.writeFile(under("busy.txt"), "old");
    io::File user;
    user.open(under("busy.txt"));
    begin(morva5::OverwritePolicy::replace);
    std::string path = reader.resolveOutputName("busy.txt");
    io::File file;
    ASSERT_EQ(reader.createOutputFile(file, path, 256), morva5::ExistingFile::replaced);
    file.close();
    EXPECT_EQ(failureOf([&] { reader.replaceOutputFile(file, path); }),
              "I/O: io::File::rename() cannot rename to " + under("busy.txt"));
    file.unlink(false);
    user.close();
    EXPECT_EQ(folder.readFile(under("busy.txt")), "old");
}
#endif

#ifndef _WIN32
// A link in a file's place is replaced, never written through.
TEST_F(Overwrite, ALinkIsReplacedNotFollowed) {
    folder.writeFile(under("target.txt"), "outside");
    ASSERT_EQ(::symlink(under("target.txt").c_str(), under("link.txt").c_str()), 0);
    begin(morva5::OverwritePolicy::replace);
    EXPECT_EQ(extractOver("link.txt").first, morva5::ExistingFile::replaced);
    EXPECT_EQ(folder.readFile(under("target.txt")), "outside");
    EXPECT_EQ(folder.readFile(under("link.txt")), "new");
    struct stat status {};
    ASSERT_EQ(::lstat(under("link.txt").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}
#endif

}  // namespace
