// What the scan makes of POSIX nodes that Windows folders do not hold:
// links, FIFOs, sockets, names that are not UTF-8 or hold a backslash,
// and the permission bits.
#include "front_end/mksfx/source_tree.h"

#include "engine/exceptions.h"
#include "file_system/temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The outcome of one scan. A refused scan leaves entries empty, because they are assigned only
// when scanInputs returns, but notes given before the exception are kept. An empty refusal means
// the scan went through.
struct Scanned {
    std::vector<sfx::SourceEntry> entries;
    std::vector<std::string> notes;
    std::string refusal;
};

Scanned scan(const std::string& input, const std::vector<std::string>& patterns = {}) {
    Scanned scanned;
    // The patterns are built outside the try block, so an exception from one of them would fail
    // the test and not be taken for a refusal of the tree.
    std::vector<sfx::ExcludePattern> excludes;
    for (const std::string& pattern : patterns) excludes.emplace_back(pattern);
    try {
        scanned.entries = sfx::scanInputs({input}, excludes, [&](const std::string& line) { scanned.notes.push_back(line); });
    } catch (const un::exception& failure) {
        scanned.refusal = failure.message();
    }
    return scanned;
}

std::vector<std::string> names(const Scanned& scanned) {
    std::vector<std::string> stored;
    for (const sfx::SourceEntry& entry : scanned.entries) stored.push_back(entry.name);
    return stored;
}

// One tree, changed by a named node put into it.
struct NodeCase {
    // This also becomes the name of the test instance, so it must be unique among the cases and
    // hold letters, digits or underscores only.
    const char* name;
    // Runs after tree/sub/file.txt exists and before the scan, so a link made here can lead to
    // that file or folder.
    std::function<void(const std::string& tree)> make;
    std::vector<std::string> stored;  // the names when it is stored
    std::string note;                 // the note it gives, if any
    std::string refusal;              // the start of the refusal, when refused
};

class PosixNodes : public testing::TestWithParam<NodeCase> {};

TEST_P(PosixNodes, AreStoredNotedOrRefusedByName) {
    const NodeCase& c = GetParam();
    io::test::TemporaryFolder folder;
    const std::string tree = folder / "tree";
    std::filesystem::create_directories(tree + "/sub");
    folder.writeFile(tree + "/sub/file.txt", "data");
    c.make(tree);
    const Scanned scanned = scan(tree);
    if (!c.refusal.empty()) {
        // With position 0, rfind tests only whether the message starts with the text. The expected
        // part begins below the temporary folder, as in "tree/pipe: a FIFO", and what follows it
        // in the message is free. A scan that was not refused has an empty message and fails here.
        EXPECT_EQ(scanned.refusal.rfind(folder.path() + "/" + c.refusal, 0), 0u) << scanned.refusal;
        return;
    }
    EXPECT_EQ(scanned.refusal, "");
    EXPECT_EQ(names(scanned), c.stored);
    // The whole list is compared, so a case must give exactly its one note or none. The note
    // begins below tree, unlike the refusal, which begins with "tree/".
    EXPECT_EQ(scanned.notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{tree + "/" + c.note});
}

const std::vector<std::string> kPlain = {"tree/", "tree/sub/", "tree/sub/file.txt"};

// Link targets are relative and resolve from the folder that holds the link: "sub" in tree/again
// is tree/sub, while ".." in tree/sub/up is tree itself, which would make the scan go round for
// ever if it were followed. A refused case leaves stored and note empty, since the test returns
// before it compares them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosixNodes,
    testing::Values(
        NodeCase{"linkToAFile", [](const std::string& t) { symlink("sub/file.txt", (t + "/link").c_str()); },
                 {"tree/", "tree/link", "tree/sub/", "tree/sub/file.txt"},
                 "link: a symbolic link, stored as the file it leads to", ""},
        NodeCase{"linkToAFolder", [](const std::string& t) { symlink("sub", (t + "/again").c_str()); },
                 {"tree/", "tree/again/", "tree/again/file.txt", "tree/sub/", "tree/sub/file.txt"},
                 "again: a symbolic link, stored as the folder it leads to", ""},
        NodeCase{"linkToNothing", [](const std::string& t) { symlink("gone", (t + "/dangling").c_str()); }, {}, "",
                 "tree/dangling: a symbolic link to nothing"},
        NodeCase{"linkToAFolderAbove", [](const std::string& t) { symlink("..", (t + "/sub/up").c_str()); }, {}, "",
                 "tree/sub/up: a symbolic link to a folder that holds it"},
        NodeCase{"fifo", [](const std::string& t) { mkfifo((t + "/pipe").c_str(), 0644); }, {}, "",
                 "tree/pipe: a FIFO, neither a file nor a folder"},
        NodeCase{"socket",
                 [](const std::string& t) {
                     const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     // A socket's name is short: bind relative to its folder.
                     const std::string here = std::filesystem::current_path();
                     // The working folder belongs to the whole process, so it is put back below,
                     // before the scan and later tests can use a relative path.
                     chdir(t.c_str());
                     std::snprintf(address.sun_path, sizeof address.sun_path, "sock");
                     bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
                     chdir(here.c_str());
                     // Closing the descriptor does not remove the name that bind made in the
                     // folder, so the scan still meets a socket node there.
                     close(s);
                 },
                 {}, "", "tree/sock: a socket, neither a file nor a folder"},
        NodeCase{"nameNotUtf8", [](const std::string& t) { close(creat((t + "/caf\xE9.txt").c_str(), 0644)); }, {}, "",
                 "tree/caf\\xE9.txt: the name is not Unicode text"},
        NodeCase{"nameWithABackslash", [](const std::string& t) { close(creat((t + "/a\\b").c_str(), 0644)); }, {}, "",
                 "tree/a\\b: the name holds a \\"}),
    [](const testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

TEST(PosixNodesExcluded, AreLeftOutWithoutARefusal) {
    io::test::TemporaryFolder folder;
    const std::string tree = folder / "tree";
    std::filesystem::create_directories(tree);
    symlink("gone", (tree + "/dangling").c_str());
    mkfifo((tree + "/pipe").c_str(), 0644);
    close(creat((tree + "/caf\xE9.txt").c_str(), 0644));
    // Without the patterns these three nodes would each be refused, as the cases above show. An
    // exclusion therefore has to take effect before a node's kind or the encoding of its name can
    // refuse it, and "caf*" has to match a name that is not UTF-8.
    const Scanned scanned = scan(tree, {"dangling", "pipe", "caf*"});
    EXPECT_EQ(scanned.refusal, "");
    EXPECT_EQ(names(scanned), std::vector<std::string>{"tree/"});
}

TEST(PosixModes, AreTheReadWriteAndExecuteBits) {
    io::test::TemporaryFolder folder;
    const std::string tree = folder / "tree";
    std::filesystem::create_directories(tree + "/private");
    folder.writeFile(tree + "/run.sh", "#!/bin/sh\n");
    folder.writeFile(tree + "/setuid", "x");
    // chmod sets exactly the bits it is given, whereas the mode of a newly made file is cut by the
    // umask. It also comes after the writes, because writing to a file can clear its set-user-ID
    // bit.
    chmod((tree + "/run.sh").c_str(), 0755);
    chmod((tree + "/setuid").c_str(), 04711);
    chmod((tree + "/private").c_str(), 0700);
    const Scanned scanned = scan(tree);
    // The checks below index the entries by this order, so a different list has to stop the test
    // here. The mode of entries[0], the tree folder, is not checked because it depends on the
    // umask.
    ASSERT_EQ(names(scanned), (std::vector<std::string>{"tree/", "tree/private/", "tree/run.sh", "tree/setuid"}));
    EXPECT_EQ(scanned.entries[1].mode, 0700u);
    EXPECT_EQ(scanned.entries[2].mode, 0755u);
    // Only the nine permission bits are kept: 04711 loses its set-user-ID bit and is stored as
    // 0711.
    EXPECT_EQ(scanned.entries[3].mode, 0711u);
    chmod((tree + "/private").c_str(), 0755);
}

}  // namespace
