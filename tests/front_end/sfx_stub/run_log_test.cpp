/*
 * Checks that RunLog appends lines to a file, creating it if needed, and that its constructor
 * throws when the file cannot be opened. Expected contents are built with the platform's line end.
 */
#include "front_end/sfx_stub/run_log.h"

#include "file_system/temporary_folder.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

#ifdef _WIN32
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

TEST(RunLog, AppendsToAnExistingFile) {
    io::test::TemporaryFolder folder;
    const std::string path = folder / "run.log";
    folder.writeFile(path, "an earlier run" + kLineEnd);
    {
        // The inner scope destroys the log before the file is read back.
        RunLog log(path);
        log.line("made C:\\x\\a.txt");
        log.line("exit code 0");
    }
    EXPECT_EQ(folder.readFile(path), "an earlier run" + kLineEnd + "made C:\\x\\a.txt" + kLineEnd + "exit code 0" + kLineEnd);
}

TEST(RunLog, MakesAMissingFile) {
    io::test::TemporaryFolder folder;
    const std::string path = folder / "new.log";
    // The temporary RunLog is gone at the end of this statement, before the file is read.
    RunLog(path).line("exit code 1");
    EXPECT_EQ(folder.readFile(path), "exit code 1" + kLineEnd);
}

TEST(RunLog, OneThatCannotBeOpenedIsRefusedByName) {
    io::test::TemporaryFolder folder;
    const std::string path = folder / "missing|run.log";
    EXPECT_EQ(test::failureOf([&] { RunLog log(path); }), "I/O: cannot open the log " + path);
}

}  // namespace
