/*
 * Exercises io::File and io::random::File, which derives from it, against real files, folders and
 * devices. A file object keeps the last name given to it, even after a failed open, and later
 * calls such as open(""), unlink and the error messages build on that name. The tests check state
 * after failures as well as results, and compare contents by reading the file back through
 * TemporaryFolder once it is closed. Expected failures are checked for class, message and, where
 * given, the system's reason. The tests at the end depend on the platform: device names and share
 * modes on Win32, device nodes and symbolic links on POSIX.
 */
#include "file_system/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/exceptions.h"
#include "file_system/expect_io_failure.h"
#include "file_system/random_file.h"
#include "file_system/temporary_folder.h"

namespace {

using io::test::expectIoFailure;
using io::test::Reason;
using io::test::TemporaryFolder;

// The system's words for the failures below.
constexpr Reason kNoFile{"No such file or directory", "The system cannot find the file specified.", "File not found."};
// POSIX has the same words for a missing file and a missing folder on the way to it; Windows tells
// them apart, hence a second constant.
constexpr Reason kNoPath{"No such file or directory", "The system cannot find the path specified.", "Path not found."};
constexpr Reason kTaken{"File exists", "The file exists.", "File exists."};
// Win32 refuses to open a folder as a file, or to write through a handle
// opened for reading, as access it does not grant.
constexpr Reason kAFolder{"Is a directory", "Access is denied.", "Access denied."};
// POSIX refuses the write because the descriptor was not opened for writing, which it reports as a
// bad descriptor although the file is open.
constexpr Reason kNotForWriting{"Bad file descriptor", "Access is denied.", "Access denied."};

TEST(File, OpeningTheEmptyNameNamesNothing) {
    io::File file;
    EXPECT_EQ(file.name(), "");
    // Nothing was ever named, so the message ends right after "open " with its trailing space.
    expectIoFailure<io::InputException>([&] { file.open(""); }, "io::File::open() cannot open ");
    EXPECT_FALSE(file.isOpen());
}

TEST(File, OpenFailuresNameTheFile) {
    TemporaryFolder folder;
    std::string missing = folder / "missing.txt";
    // The folder "nowhere" is never made, so create fails on the path rather than on the file.
    std::string inMissingFolder = folder / "nowhere|new.txt";
    io::File file;
    expectIoFailure<io::InputException>([&] { file.open(missing); }, "io::File::open() cannot open " + missing,
                                        kNoFile);
    expectIoFailure<io::InputException>([&] { file.openRW(missing); },
                                        "io::File::openRW() cannot open " + missing, kNoFile);
    expectIoFailure<io::OutputException>([&] { file.create(inMissingFolder); },
                                         "io::File::create() cannot create " + inMissingFolder, kNoPath);
    EXPECT_FALSE(file.isOpen());
    // The name of the last attempt stays although that attempt failed; the next test relies on
    // this to reopen by the empty name.
    EXPECT_EQ(file.name(), inMissingFolder);
}

TEST(File, AFolderDoesNotOpenAsAFile) {
    TemporaryFolder folder;
    io::File file;
    expectIoFailure<io::InputException>([&] { file.open(folder.path()); },
                                        "io::File::open() cannot open " + folder.path(), kAFolder);
    expectIoFailure<io::OutputException>([&] { file.create(folder.path()); },
                                         "io::File::create() cannot create " + folder.path(), kAFolder);
}

TEST(File, TheEmptyNameReusesTheLastNameGiven) {
    TemporaryFolder folder;
    std::string name = folder / "present.txt";
    folder.writeFile(name, "hello");
    io::File file;
    // A failed open comes first so that a second name has to replace the remembered one: if
    // "other.txt" stuck, the open("") below would fail.
    EXPECT_THROW(file.open(folder / "other.txt"), io::InputException);
    file.open(name);
    EXPECT_EQ(file.name(), name);
    file.close();
    file.open("");
    char buffer[8];
    EXPECT_EQ(file.read(buffer, 8), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST(File, CreateEmptiesAndWritesReadBack) {
    TemporaryFolder folder;
    std::string name = folder / "out.bin";
    folder.writeFile(name, "previous contents");
    io::File file;
    file.create(name);
    // The file held 17 bytes before, so a size of 0 shows that create itself emptied it, before
    // any write.
    EXPECT_EQ(file.size(), 0u);
    file.write("abc", 3);
    file.write(nullptr, 5);   // nothing
    file.write("xyz", 0);     // nothing
    EXPECT_EQ(file.tell(), 3u);
    EXPECT_EQ(file.size(), 3u);
    file.close();
    EXPECT_EQ(folder.readFile(name), "abc");
}

TEST(File, CreateNewNeverEmptiesWhatExists) {
    TemporaryFolder folder;
    std::string taken = folder / "taken.txt";
    folder.writeFile(taken, "keep me");
    io::File file;
    // createNew reports its failures under the name of create, so the message does not tell the
    // two calls apart.
    expectIoFailure<io::OutputException>([&] { file.createNew(taken); },
                                         "io::File::create() cannot create " + taken, kTaken);
    // No reason is passed here, so just the class and the message are checked.
    expectIoFailure<io::OutputException>([&] { file.createNew(folder.path()); },
                                       "io::File::create() cannot create " + folder.path());
    // Contents are compared after both refusals: a createNew that truncated first and failed
    // afterwards would pass the checks above but lose "keep me".
    EXPECT_EQ(folder.readFile(taken), "keep me");
    std::string fresh = folder / "fresh.txt";
    file.createNew(fresh);
    file.write("new", 3);
    file.close();
    EXPECT_EQ(folder.readFile(fresh), "new");
}

TEST(File, ReadsAtTheEndAndOfNothingReturnZero) {
    TemporaryFolder folder;
    std::string name = folder / "short.txt";
    folder.writeFile(name, "ab");
    io::File file;
    char buffer[4];
    // A request for zero bytes succeeds even on a closed file, while the same call with a length
    // of 4 throws in the next test.
    EXPECT_EQ(file.read(buffer, 0), 0u);  // closed, and nothing asked
    file.open(name);
    EXPECT_EQ(file.read(buffer, 4), 2u);
    // The end of the file is a count of 0, not an exception; a short count, such as 2 of 4 above,
    // is no failure either.
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_EQ(file.read(buffer, 0), 0u);
}

TEST(File, ReadAndWriteFailuresNameTheFile) {
    TemporaryFolder folder;
    std::string name = folder / "readonly-open.txt";
    folder.writeFile(name, "ab");
    io::File file;
    char buffer[4];
    // Closed: no call of the system failed, and none gives a reason.
    expectIoFailure<io::InputException>([&] { file.read(buffer, 4); }, "io::File::read() cannot read from ",
                                        io::test::kNoReason);
    file.open(name);
    // open gives read access only, so it is the write that fails, not the open.
    expectIoFailure<io::OutputException>([&] { file.write("x", 1); }, "io::File::write() cannot write to " + name,
                                         kNotForWriting);
}

TEST(File, ClosedFilesHaveNoSizeOrPositionAndCloseTwice) {
    TemporaryFolder folder;
    std::string name = folder / "f.txt";
    folder.writeFile(name, "12345");
    io::random::File file;
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(file.tell(), 0u);
    file.seek(3);     // nothing
    file.resize(10);  // nothing
    // The qualified call runs io::File's own resize on the same object, so both versions are
    // checked on a closed file.
    file.io::File::resize(10);
    file.open(name);
    EXPECT_EQ(file.size(), 5u);
    file.close();
    file.close();
    EXPECT_EQ(file.size(), 0u);
    // Neither resize(10) was remembered and applied by the later open: the five bytes are
    // unchanged.
    EXPECT_EQ(folder.readFile(name), "12345");
}

TEST(File, SequentialResizePadsWithBC) {
    TemporaryFolder folder;
    std::string name = folder / "padded.bin";
    io::File file;
    file.create(name);
    file.write("ab", 2);
    // The argument is the new total size, not the amount to add: 2 + 3 = 5, so three bytes of
    // padding follow "ab".
    file.resize(file.tell() + 3);
    EXPECT_EQ(file.tell(), 5u);
    file.resize(5);  // equal: nothing
    // One below the position, 4 against 5, is already too small for a sequential file, and the
    // refusal must leave the padding as it was.
    expectIoFailure<io::Exception>([&] { file.resize(file.tell() - 1); },
                                 "io::File::resize() cannot truncate its file");
    file.close();
    EXPECT_EQ(folder.readFile(name), "ab\xBC\xBC\xBC");
}

TEST(File, RandomResizeShrinksAndKeepsThePosition) {
    TemporaryFolder folder;
    std::string name = folder / "random.bin";
    io::random::File file;
    file.create(name);
    file.write("abcdefgh", 8);
    file.resize(3);
    EXPECT_EQ(file.size(), 3u);
    // The position is not pulled back with the end: it stays at 8, beyond the new size of 3. A
    // read or write that should stay inside the file needs a seek first.
    EXPECT_EQ(file.tell(), 8u);
    file.resize(6);
    EXPECT_EQ(file.size(), 6u);
    file.seek(1);
    char buffer[8];
    EXPECT_EQ(file.read(buffer, 8), 5u);
    // Growing from 3 to 6 filled the gap with zeros, not with 0xBC as the sequential resize does.
    // From position 1 that gives "bc" and three zeros, 6 - 1 = 5 bytes; the explicit length keeps
    // the zeros in the comparison.
    EXPECT_EQ(std::string(buffer, 5), std::string("bc\0\0\0", 5));
    file.close();
}

TEST(File, SeekMovesToAbsolutePositions) {
    TemporaryFolder folder;
    std::string name = folder / "seek.bin";
    folder.writeFile(name, "0123456789");
    io::random::File file;
    file.openRW(name);
    file.seek(7);
    EXPECT_EQ(file.tell(), 7u);
    file.write("X", 1);
    file.seek(12);  // beyond the end is allowed
    EXPECT_EQ(file.tell(), 12u);
    char byte;
    EXPECT_EQ(file.read(&byte, 1), 0u);
    file.close();
    // Only the byte at 7 changed. The seek to 12 did not lengthen the file, as nothing was written
    // there.
    EXPECT_EQ(folder.readFile(name), "0123456X89");
}

TEST(File, UnlinkDeletesAndReportsMissingFiles) {
    TemporaryFolder folder;
    std::string name = folder / "gone.txt";
    io::File file;
    file.create(name);
    file.write("x", 1);
    EXPECT_TRUE(file.unlink(false));  // closes first
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.exists());
    // The argument decides how a missing file is reported: false gives a false result, true raises
    // the exception expected below. The object still knows the name, although the file is closed
    // and gone.
    EXPECT_FALSE(file.unlink(false));
    expectIoFailure<io::Exception>([&] { file.unlink(true); }, "io::File::unlink() cannot delete " + name);
}

TEST(File, DestructionClosesTheFile) {
    TemporaryFolder folder;
    std::string name = folder / "closed-by-destructor.txt";
    {
        // The inner scope ends the life of this object without a call to close, so its destructor
        // has to do the work before the name is used again.
        io::random::File file;
        file.create(name);
        file.write("abc", 3);
    }
    io::File again;
    again.create(name);  // exclusive: works only when the first one was closed
    EXPECT_TRUE(again.unlink(true));
}

#ifdef _WIN32
TEST(File, DeviceNamesAreNoFiles) {
    TemporaryFolder folder;
    io::File file;
    // A device name stays one with a folder in front or an extension behind it, so all three forms
    // are tried.
    for (const std::string& name : {std::string("NUL"), folder / "nul.txt", folder / "con"}) {
        EXPECT_THROW(file.open(name), io::InputException) << name;
        EXPECT_THROW(file.create(name), io::OutputException) << name;
        EXPECT_FALSE(file.isOpen());
    }
}

// Share modes exist on Win32 only.
TEST(File, ShareModes) {
    TemporaryFolder folder;
    std::string name = folder / "shared.txt";
    folder.writeFile(name, "x");
    io::File first, second;
    first.create(name);
    EXPECT_THROW(second.open(name), io::InputException);  // create is exclusive
    first.close();
    first.open(name);
    second.openRW(name);  // open lets others write
    second.close();
    first.close();
    first.openRW(name);
    second.open(name);    // openRW lets others read
    second.close();
    // The second object has let go of the file, so this refusal comes from the first one, which
    // still holds it for reading and writing.
    EXPECT_THROW(second.openRW(name), io::InputException);  // but not write
}
#else
TEST(File, DevicesAreNoFiles) {
    io::File file;
    // The device exists and would open for reading and writing, so the refusal has to come from
    // what it is, not from a missing name.
    EXPECT_THROW(file.open("/dev/null"), io::InputException);
    EXPECT_THROW(file.openRW("/dev/null"), io::InputException);
    EXPECT_FALSE(file.isOpen());
}

TEST(File, CreateDoesNotFollowALinkInTheLastPlace) {
    TemporaryFolder folder;
    std::string target = folder / "target.txt";
    std::string link = folder / "link.txt";
    // An ordinary creating open follows such a link and makes the file it points to. The checks
    // below expect both a refusal and no target left behind.
    std::filesystem::create_symlink(target, link);  // pointing nowhere yet
    io::File file;
    EXPECT_THROW(file.create(link), io::OutputException);
    EXPECT_FALSE(std::filesystem::exists(target));
    // Opening an existing file through a link is fine.
    folder.writeFile(target, "data");
    file.open(link);
    // Four bytes is the size of "data" in the target, so the link was followed.
    EXPECT_EQ(file.size(), 4u);
}
#endif

}  // namespace
