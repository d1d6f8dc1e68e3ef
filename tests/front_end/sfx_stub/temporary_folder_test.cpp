/*
 * Checks that the stub's TemporaryFolder makes a fresh folder below the system's temporary one and
 * that its destructor removes the whole tree. Each test fills the folder inside a scope, keeps the
 * path in a string outside it, and looks at the disk once the scope has ended. The unqualified
 * TemporaryFolder is the class under test; io::test::TemporaryFolder only holds logs and link
 * targets. What cannot be deleted, and how links are treated, is checked per platform.
 */
#include "front_end/sfx_stub/temporary_folder.h"

#include "file_system/path.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"
#include "front_end/sfx_stub/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using io::test::fileSystemPath;

std::string separator() { return std::string(1, io::platform::kSeparator); }

void writeFile(const std::string& path, const std::string& contents) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends and no
    // handle of the test's own hinders the removal.
    std::ofstream(fileSystemPath(path), std::ios::binary) << contents;
}

// A tree like one a program leaves: folders in folders, files, an empty folder.
void fill(const std::string& root) {
    std::filesystem::create_directories(fileSystemPath(root + separator() + "a" + separator() + "b"));
    std::filesystem::create_directories(fileSystemPath(root + separator() + "empty"));
    writeFile(root + separator() + "top.txt", "top");
    writeFile(root + separator() + "a" + separator() + "b" + separator() + "deep.txt", "deep");
}

TEST(StubTemporaryFolder, IsFreshAndGoesWithEverythingInIt) {
    std::string first, second;
    {
        // Two live at once, so their names must differ even within one process.
        TemporaryFolder folder(nullptr);
        TemporaryFolder other(nullptr);
        first = folder.path();
        second = other.path();
        EXPECT_NE(first, second);
        std::string system;
        ASSERT_TRUE(io::platform::temporaryFolder(system));
        // Searching backwards from position 0 can match only there, so this tests that the path
        // begins with the system folder.
        EXPECT_EQ(first.rfind(system, 0), 0u) << first;
        EXPECT_TRUE(io::Path::isFolder(first));
        fill(first);
    }
    EXPECT_FALSE(io::Path::exists(first));
    EXPECT_FALSE(io::Path::exists(second));
}

#ifdef _WIN32
// A read-only file goes too; one that another handle holds without
// letting it be deleted stays, and the log names it.
TEST(StubTemporaryFolder, WhatIsHeldOpenIsLeftAndLogged) {
    io::test::TemporaryFolder logs;
    const std::string logPath = logs / "run.log";
    std::string path, held;
    // Declared outside the scope so that the file is still held open while the folder's destructor
    // runs.
    io::platform::Handle holder = io::platform::kNoHandle;
    {
        RunLog log(logPath);
        // Declared after the log and so destroyed before it: the destructor can still write to the
        // log through this pointer.
        TemporaryFolder folder(&log);
        path = folder.path();
        fill(path);
        const std::string readOnly = path + "\\read-only.txt";
        writeFile(readOnly, "r");
        ASSERT_TRUE(io::platform::setAttributes(readOnly, io::platform::kReadOnly));
        held = path + "\\a\\held.txt";
        writeFile(held, "held");
        holder = io::platform::openFile(held, io::platform::OpenMode::readWrite);
        ASSERT_NE(holder, io::platform::kNoHandle);
    }
    io::platform::closeFile(holder);
    EXPECT_TRUE(io::Path::exists(held));
    EXPECT_FALSE(io::Path::exists(path + "\\read-only.txt"));
    // One file that stays does not stop the rest from going: a\b is removed although its parent
    // has to remain.
    EXPECT_FALSE(io::Path::exists(path + "\\a\\b"));
    // Only the held file is logged, not the folders that stay because they contain it.
    EXPECT_EQ(logs.readFile(logPath), "left " + held + "\r\n");
    // The test removes the remainder itself, which works now that the handle is closed.
    std::filesystem::remove_all(fileSystemPath(path));
}
#else
// A link the program left is removed, never followed: what it points to
// keeps everything it holds.
TEST(StubTemporaryFolder, LinksGoAndWhatTheyPointToStays) {
    io::test::TemporaryFolder outside;
    const std::string target = outside / "target";
    std::filesystem::create_directories(target);
    writeFile(target + "/kept.txt", "kept");
    std::string path;
    {
        TemporaryFolder folder(nullptr);
        path = folder.path();
        fill(path);
        // Links stand both at the top and inside a subfolder, so the removal must recognise them
        // at each depth it reaches.
        std::filesystem::create_directory_symlink(target, path + "/folder-link");
        std::filesystem::create_directory_symlink(target, path + "/a/deeper-link");
        std::filesystem::create_symlink(target + "/kept.txt", path + "/file-link");
    }
    EXPECT_FALSE(io::Path::exists(path));
    EXPECT_EQ(outside.readFile(target + "/kept.txt"), "kept");
}
#endif

}  // namespace
