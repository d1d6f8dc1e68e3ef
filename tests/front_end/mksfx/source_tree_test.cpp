// What the INPUTs make of the archive's entries: names, order, contents
// at the top, exclusions, clashes, and an OUTPUT inside an INPUT.
#include "front_end/mksfx/source_tree.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Makes files and folders below a temporary folder and scans them. The tests write | between the
// parts of a path, so that one text serves platforms with different separators; the stored names
// they expect have / everywhere.
class SourceTree : public testing::Test {
protected:
    void file(const std::string& relative, const std::string& data = "x") {
        // The parent folders are made first, so a test can name a deep file without making each
        // folder on the way.
        std::filesystem::create_directories(io::test::fileSystemPath(folder_ / relative).parent_path());
        folder_.writeFile(folder_ / relative, data);
    }
    void folder(const std::string& relative) {
        std::filesystem::create_directories(io::test::fileSystemPath(folder_ / relative));
    }
    std::string at(const std::string& relative) const { return folder_ / relative; }

    // The stored names of a scan, in order, and the notes it gave.
    std::vector<std::string> names(const std::vector<std::string>& inputs, const std::vector<std::string>& patterns = {}) {
        std::vector<sfx::ExcludePattern> excludes;
        for (const std::string& pattern : patterns) excludes.emplace_back(pattern);
        std::vector<std::string> stored;
        for (const sfx::SourceEntry& entry :
             sfx::scanInputs(inputs, excludes, [this](const std::string& line) { notes.push_back(line); }))
            stored.push_back(entry.name);
        return stored;
    }
    // Returns the message of a refused scan, or an empty text when nothing was refused. A test
    // that searches the result for words then fails in the second case too, as find gives npos.
    std::string refusal(const std::vector<std::string>& inputs) {
        try {
            names(inputs);
        } catch (const un::exception& failure) {
            EXPECT_EQ(failure.module(), "mksfx");
            return failure.message();
        }
        return "";
    }

    io::test::TemporaryFolder folder_;
    // Grows with each call of names(), which does not clear it, so a second scan in one test adds
    // to the notes of the first.
    std::vector<std::string> notes;
};

TEST_F(SourceTree, AFolderWithItsNameAndEverythingBelowSorted) {
    file("app|z.txt");
    file("app|a|b.txt");
    file("app|a-b.txt");
    file("app|a.txt");
    folder("app|empty");
    // The order is that of the stored names' characters, with a folder's closing slash counted:
    // '-' is 0x2D, '.' is 0x2E and '/' is 0x2F, so a-b.txt comes before a.txt and a.txt before a/.
    // A folder still precedes what it holds, and an empty one has an entry of its own.
    EXPECT_EQ(names({at("app")}),
              (std::vector<std::string>{"app/", "app/a-b.txt", "app/a.txt", "app/a/", "app/a/b.txt", "app/empty/",
                                        "app/z.txt"}));
}

TEST_F(SourceTree, DotStoresTheContentsAtTheTop) {
    file("app|x.txt");
    folder("app|sub");
    const std::vector<std::string> expected = {"sub/", "x.txt"};
    // No app/ entry appears, and the names below lose that prefix. The platform's separator and a
    // plain slash are both tried, as either may stand before the dot.
    EXPECT_EQ(names({at("app") + io::platform::kSeparator + "."}), expected);
    EXPECT_EQ(names({at("app") + "/."}), expected);
}

TEST_F(SourceTree, AFileByItsOwnNameWhereverItIs) {
    file("deep|down|notes.txt", "abc");
    // The way through ".." must leave no trace in the name: just the last part of the path is
    // stored, without deep or down.
    const std::vector<sfx::SourceEntry> entries = sfx::scanInputs({at("deep|down|..|down|notes.txt")}, {}, {});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "notes.txt");
    EXPECT_EQ(entries[0].size, 3u);
    EXPECT_FALSE(entries[0].folder);
}

TEST_F(SourceTree, AnExcludedFolderTakesWhatIsBelowIt) {
    file("app|build|out.o");
    file("app|build|deep|x.txt");
    file("app|src|main.c");
    file("app|src|main.o");
    // x.txt matches neither pattern and goes only because build, two levels above it, is excluded.
    // main.o goes by its own name.
    EXPECT_EQ(names({at("app")}, {"build", "*.o"}), (std::vector<std::string>{"app/", "app/src/", "app/src/main.c"}));
    // Patterns apply to the INPUT itself as well, and an empty result is not a refusal.
    EXPECT_EQ(names({at("app")}, {"app"}), std::vector<std::string>{});
}

TEST_F(SourceTree, FoldersOfOneNameMerge) {
    file("one|docs|a.txt");
    file("two|docs|b.txt");
    // Both inputs bring docs/, yet it is stored once, and the files of both are sorted together
    // below it.
    EXPECT_EQ(names({at("one|docs"), at("two|docs")}), (std::vector<std::string>{"docs/", "docs/a.txt", "docs/b.txt"}));
}

TEST_F(SourceTree, RefusesTwoNodesOfOneName) {
    file("one|a.txt");
    file("two|a.txt");
    file("three|a.txt|inside.txt");
    EXPECT_NE(refusal({at("one|a.txt"), at("two|a.txt")}).find("are both stored as a.txt"), std::string::npos);
    // A folder's stored name ends in a slash and so differs from the file's as text, but the two
    // must still clash, since one path cannot be both when unpacked.
    EXPECT_NE(refusal({at("one|a.txt"), at("three|a.txt")}).find("are both stored as a.txt"), std::string::npos);
}

TEST_F(SourceTree, RefusesAMissingInputByName) {
    const std::string message = refusal({at("nothing-here")});
    // Only the start is compared; the reason behind the last colon is left open.
    EXPECT_EQ(message.rfind("cannot find " + at("nothing-here") + ": ", 0), 0u) << message;
}

struct OutputCase {
    const char* name;
    std::string input;
    std::string output;
    bool refused;
};

// The parameter comes through WithParamInterface because SourceTree already derives from
// testing::Test, and TestWithParam would bring in that base a second time.
class OutputPlace : public SourceTree, public testing::WithParamInterface<OutputCase> {};

TEST_P(OutputPlace, InsideAnInputFolderIsRefused) {
    // Just the inputs and the folder elsewhere are made. No out.exe or in.exe exists, so the
    // decision has to work for an output that is still to be written.
    file("in|sub|x.txt");
    file("in.txt");
    folder("elsewhere");
    std::string message;
    try {
        sfx::refuseOutputInside({at(GetParam().input)}, at(GetParam().output));
    } catch (const un::exception& failure) {
        message = failure.message();
    }
    EXPECT_EQ(!message.empty(), GetParam().refused) << message;
}

// in.exe begins with the letters of in, so comparing the paths as plain text would wrongly refuse
// it; whole path parts have to be compared. "in|." names the same folder as "in" and must be
// refused alike.
INSTANTIATE_TEST_SUITE_P(Cases, OutputPlace,
                         testing::Values(OutputCase{"directlyInside", "in", "in|out.exe", true},
                                         OutputCase{"deepInside", "in", "in|sub|out.exe", true},
                                         OutputCase{"contentsInput", "in|.", "in|out.exe", true},
                                         OutputCase{"beside", "in", "elsewhere|out.exe", false},
                                         OutputCase{"besideWithALikeName", "in", "in.exe", false},
                                         OutputCase{"theInputFileItself", "in.txt", "in.txt", true},
                                         OutputCase{"anotherFile", "in.txt", "out.exe", false}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

}  // namespace
