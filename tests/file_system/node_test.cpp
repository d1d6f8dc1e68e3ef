/*
 * Checks the times and attribute flags that io::Node reads and sets for a name on disk. Node is
 * used through small subclasses: NamedNode adds nothing but a name, and NoFileTimes makes
 * file-time calls fail so that the seconds calls must take another route. Times come in two
 * scales, seconds since 1970 and 100-nanosecond file times, and the tests set one and read the
 * other to prove the conversion. Flags are read back after each change, as a setter reports no
 * failure to keep one. What a platform or file system cannot store is skipped or expected to be
 * refused.
 */
#include "file_system/node.h"

#include <gtest/gtest.h>

#include <string>

#include "file_system/expect_io_failure.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"

namespace {

using io::test::expectIoFailure;
using io::test::TemporaryFolder;

constexpr std::uint32_t k2001Seconds = 978307200;                 // 2001-01-01 00:00:00 UTC
// The same instant in 100-nanosecond steps since 1601, which begins 11644473600 seconds before
// 1970: (978307200 + 11644473600) * 10000000.
constexpr std::uint64_t k2001FileTime = 126227808000000000;
constexpr std::uint64_t kOneSecond = 10000000;

// A node that is only a name: files and folders alike.
class NamedNode : public io::Node {
public:
    explicit NamedNode(std::string name) : Node(std::move(name)) {}
    // Does nothing, so the test itself has to put a file or folder under the name.
    void create(const std::string&) override {}
};

// A node whose file-time operations always fail, so that the seconds
// operations take their C run-time fallbacks.
class NoFileTimes : public NamedNode {
public:
    using NamedNode::NamedNode;
    // False is how a file-time setter reports failure, while the reader below throws. The fallback
    // has to cope with both forms.
    bool setModificationFileTime(std::uint64_t) override { return false; }
    bool setAccessFileTime(std::uint64_t) override { return false; }
    std::uint64_t modificationFileTime() override { throw io::Exception("no file times"); }
};

// A plain file with no flags reads 0x80; Wine keeps no archive flag and
// reports 0x20 for every plain file instead.
bool isPlain(std::uint32_t word) { return word == 0x80 || word == 0x20; }

TEST(Node, SecondsAndFileTimesAgree) {
    TemporaryFolder folder;
    std::string name = folder / "stamped.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
    EXPECT_TRUE(node.setModificationTime(k2001Seconds));
    EXPECT_EQ(node.modificationTime(), k2001Seconds);
    EXPECT_EQ(node.modificationFileTime(), k2001FileTime);
    // The extra 1234 steps are 123.4 microseconds: they must survive in the file time and vanish
    // in the seconds, where 5 is left.
    EXPECT_TRUE(node.setAccessFileTime(k2001FileTime + 5 * kOneSecond + 1234));
    EXPECT_EQ(node.accessFileTime(), k2001FileTime + 5 * kOneSecond + 1234);
    EXPECT_EQ(node.accessTime(), k2001Seconds + 5);  // rounded down
    EXPECT_EQ(node.modificationFileTime(), k2001FileTime);  // the other times stay
}

TEST(Node, TimesOfFolders) {
    TemporaryFolder folder;
    // The name is a folder this time; opening one for its times can need other access than a file
    // does, so it is tested apart.
    NamedNode node(folder.path());
    EXPECT_TRUE(node.setModificationTime(k2001Seconds));
    EXPECT_EQ(node.modificationFileTime(), k2001FileTime);
    EXPECT_TRUE(node.setAccessTime(k2001Seconds + 60));
    EXPECT_EQ(node.accessTime(), k2001Seconds + 60);
}

TEST(Node, CreationTime) {
    TemporaryFolder folder;
    std::string name = folder / "born.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
#ifdef _WIN32
    EXPECT_TRUE(node.setCreationTime(k2001Seconds));
    // Wine reports success but keeps no creation time on Unix file systems.
    if (node.creationFileTime() != k2001FileTime) GTEST_SKIP() << "this file system keeps no creation time";
    EXPECT_EQ(node.creationTime(), k2001Seconds);
#else
    // POSIX cannot set a birth time; it can be read where the file system
    // records one, and otherwise its absence is reported.
    EXPECT_FALSE(node.setCreationTime(k2001Seconds));
    // Either outcome passes: a birth time, which must lie after 2001 since the file was just made,
    // or an exception with exactly this message.
    try {
        EXPECT_GT(node.creationFileTime(), k2001FileTime);
    } catch (const io::Exception& error) {
        EXPECT_EQ(error.message(), "cannot get the creation time of " + name);
    }
#endif
}

TEST(Node, MissingNames) {
    TemporaryFolder folder;
    std::string name = folder / "missing.txt";
    NamedNode node(name);
    EXPECT_FALSE(node.exists());
    // A missing name is reported in three ways: setters return false, file-time readers throw, and
    // the seconds readers further down return 0. A caller therefore cannot tell a missing file
    // from a time of 1970 by the seconds alone.
    EXPECT_FALSE(node.setModificationFileTime(k2001FileTime));
    EXPECT_FALSE(node.setAccessFileTime(k2001FileTime));
    EXPECT_FALSE(node.setCreationFileTime(k2001FileTime));
    expectIoFailure([&] { node.modificationFileTime(); }, "cannot open " + name);
    expectIoFailure([&] { node.accessFileTime(); }, "cannot open " + name);
    expectIoFailure([&] { node.creationFileTime(); }, "cannot open " + name);
    // Both the file time and the run-time status fail: 0.
    EXPECT_EQ(node.modificationTime(), 0u);
    EXPECT_EQ(node.accessTime(), 0u);
    EXPECT_EQ(node.creationTime(), 0u);
    EXPECT_FALSE(node.setModificationTime(k2001Seconds));
    EXPECT_FALSE(node.setAccessTime(k2001Seconds));
    EXPECT_FALSE(node.setCreationTime(k2001Seconds));

    // All bits set is the failure value of the raw word. It has to be tested before any single
    // flag, since every flag would appear set in it.
    EXPECT_EQ(node.rawAttributes(), 0xFFFFFFFFu);
    expectIoFailure([&] { node.isHidden(); }, "cannot get the attributes of " + name);
    expectIoFailure([&] { node.isReadOnly(); }, "cannot get the attributes of " + name);
    // Setting one flag means reading the current word first, so on a missing name the setter fails
    // with the message of a read.
    expectIoFailure([&] { node.setArchive(true); }, "cannot get the attributes of " + name);
    EXPECT_FALSE(node.clearAttributes());
    node.setRawAttributes(0x01);  // not reported
}

TEST(Node, TheRunTimeFallbackSetsBothTimes) {
    TemporaryFolder folder;
    std::string name = folder / "fallback.txt";
    folder.writeFile(name, "x");
    NamedNode plain(name);
    // The ordinary node puts both the file and the comparison on a known time before the failing
    // node is tried.
    ASSERT_TRUE(plain.setModificationTime(k2001Seconds));
    NoFileTimes node(name);
    EXPECT_TRUE(node.setAccessTime(k2001Seconds + 100));
    EXPECT_EQ(plain.accessTime(), k2001Seconds + 100);
    // The fallback writes access and modification time together, so setting one moves the other as
    // well, unlike the file-time route in the first test, where the other time stayed.
    EXPECT_EQ(plain.modificationTime(), k2001Seconds + 100);
    EXPECT_TRUE(node.setModificationTime(k2001Seconds + 200));
    // The same holds the other way round: setting the modification time to +200 took the access
    // time along from +100.
    EXPECT_EQ(plain.accessTime(), k2001Seconds + 200);
    // The reader falls back to the run-time status.
    EXPECT_EQ(node.modificationTime(), k2001Seconds + 200);
}

TEST(Node, ReadOnlyFlag) {
    TemporaryFolder folder;
    std::string name = folder / "flags.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
    EXPECT_FALSE(node.isReadOnly());
    node.setReadOnly(false);  // writes the same word back
    EXPECT_FALSE(node.isReadOnly());
    node.setReadOnly(true);
    EXPECT_TRUE(node.isReadOnly());
    // 0x10 marks a folder in the attribute word, as the last check of the next test shows, and
    // must stay clear for a file.
    EXPECT_EQ(node.rawAttributes() & 0x10u, 0u);
    node.setReadOnly(false);
    EXPECT_FALSE(node.isReadOnly());
}

TEST(Node, ClearAndRawAttributes) {
    TemporaryFolder folder;
    std::string name = folder / "raw.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
    node.setRawAttributes(0x01);
    EXPECT_TRUE(node.isReadOnly());
    // Zero is ignored rather than taken as "no flags", so the read-only flag set above survives.
    // Removing flags is the job of clearAttributes.
    node.setRawAttributes(0);  // nothing
    EXPECT_TRUE(node.isReadOnly());
    EXPECT_TRUE(node.clearAttributes());
    EXPECT_TRUE(isPlain(node.rawAttributes())) << node.rawAttributes();
    NamedNode folderNode(folder.path());
    EXPECT_NE(folderNode.rawAttributes() & 0x10u, 0u);
}

TEST(Node, PlatformFlagsAreNotKept) {
    // No such file is needed: the value is dropped without any effect on what platformFlags
    // returns.
    NamedNode node("anything");
    node.setPlatformFlags(0x1234);
    EXPECT_EQ(node.platformFlags(), 0u);
}

#ifdef _WIN32
// Hidden, system and archive flags exist on Win32 only.
TEST(Node, FlagsAreSetOneByOne) {
    TemporaryFolder folder;
    std::string name = folder / "hidden.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
    node.setHidden(true);
    // Without a kept hidden flag the checks below would fail because of the file system, not
    // because of Node.
    if (!node.isHidden()) GTEST_SKIP() << "this file system keeps no hidden flag";
    node.setReadOnly(true);
    // Each setter may change its own bit only. A setter that wrote its flag alone would lose the
    // hidden flag here.
    EXPECT_TRUE(node.isHidden());
    EXPECT_TRUE(node.isReadOnly());
    node.setReadOnly(false);
    EXPECT_TRUE(node.isHidden());
    node.setSystem(true);
    EXPECT_TRUE(node.isSystem());
    EXPECT_TRUE(node.isHidden());
    node.setHidden(false);
    node.setSystem(false);
    EXPECT_FALSE(node.isHidden());
    EXPECT_FALSE(node.isSystem());
}
#else
TEST(Node, FlagsPosixDoesNotKeepReadAsClear) {
    TemporaryFolder folder;
    std::string name = folder / "hidden.txt";
    folder.writeFile(name, "x");
    NamedNode node(name);
    node.setHidden(true);
    node.setSystem(true);
    node.setArchive(true);
    EXPECT_FALSE(node.isHidden());
    EXPECT_FALSE(node.isSystem());
    EXPECT_FALSE(node.isArchive());
    // The three setters raise nothing and leave the word of a plain file, 0x80.
    EXPECT_EQ(node.rawAttributes(), 0x80u);
}
#endif

}  // namespace
