/*
 * Runs ExtractionDriver on a small encrypted archive and checks where the password comes from,
 * what is left in the dialog's buffer, what is logged and which path the program's entry gets. The
 * archive is written from bytes into a temporary folder, and standard input is replaced by a pipe
 * filled before the run. Password source, log and program entry are set before run(), and the
 * results are read after it. Standard input belongs to the whole process, so it is put back for
 * the tests that follow.
 */
#include "front_end/sfx_stub/extraction_driver.h"

#include "file_system/path.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"
#include "front_end/sfx_stub/command_line.h"
#include "front_end/sfx_stub/password_dialog.h"
#include "front_end/sfx_stub/run_log.h"
#include "support/failure_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const std::string kSeparator(1, io::platform::kSeparator);
#ifdef _WIN32
// The log test compares the file with its line end included, so the expected text needs the
// platform's own.
const std::string kLineEnd = "\r\n";
#else
const std::string kLineEnd = "\n";
#endif

// zip -X -0 -P secret: one stored, encrypted entry a.txt holding "hello\n".
const std::uint8_t kEncryptedArchive[] = {
    0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00, 0x09, 0x00, 0x00, 0x00, 0xBC, 0x7E, 0x92, 0x5D, 0x20, 0x30,
    0x3A, 0x36, 0x12, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x2E,
    0x74, 0x78, 0x74, 0xE8, 0xBD, 0x5A, 0xE2, 0x57, 0xB1, 0x00, 0xD0, 0x87, 0x0C, 0x95, 0xDF, 0xD1,
    0xE1, 0x6F, 0x83, 0x4C, 0xC3, 0x50, 0x4B, 0x07, 0x08, 0x20, 0x30, 0x3A, 0x36, 0x12, 0x00, 0x00,
    0x00, 0x06, 0x00, 0x00, 0x00, 0x50, 0x4B, 0x01, 0x02, 0x1E, 0x03, 0x0A, 0x00, 0x09, 0x00, 0x00,
    0x00, 0xBC, 0x7E, 0x92, 0x5D, 0x20, 0x30, 0x3A, 0x36, 0x12, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
    0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA4, 0x81, 0x00,
    0x00, 0x00, 0x00, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x33, 0x00, 0x00, 0x00, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00};

// Once the unpacker holds the password, the dialog's plain buffer is wiped:
// the secret is not left in the clear for the rest of the run.
TEST(ExtractionDriverPassword, DialogBufferIsWipedAfterTheHandover) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows test program carries no PASSWORD template to answer";
#else
    // The random number keeps test programs running side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("driver-test-" + std::to_string(std::random_device{}()));
    // Makes the outer folder too, which must exist before the archive can be written into it.
    std::filesystem::create_directories(folder / "out");
    const std::string archive = (folder / "encrypted.zip").string();
    {
        // The block closes the stream, so the whole archive is on disk before the driver opens it.
        std::ofstream file(archive, std::ios::binary);
        file.write(reinterpret_cast<const char*>(kEncryptedArchive), sizeof kEncryptedArchive);
    }
    // The console password prompt reads standard input.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    // Seven bytes fit in the pipe's buffer, so this write does not wait for a reader that only
    // comes later in the same thread.
    ASSERT_EQ(write(answer[1], "secret\n", 7), 7);
    // With the write end closed, a read past the line meets the end of input instead of blocking.
    close(answer[1]);
    // Keeps the former standard input open under another number, because dup2 closes the
    // descriptor it replaces.
    const int savedInput = dup(STDIN_FILENO);
    dup2(answer[0], STDIN_FILENO);
    close(answer[0]);

    // No password source is set, so this run covers the driver's default one.
    ExtractionDriver(archive, (folder / "out").string(), true).run();
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);

    std::ifstream extracted(folder / "out" / "a.txt", std::ios::binary);
    // Shows that the password was really taken and used; otherwise an empty buffer below would
    // prove nothing.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), "hello\n");
    EXPECT_STREQ(PasswordDialog::password(), "");
    extracted.close();
    std::filesystem::remove_all(folder);
#endif
}

// The archive above, in a folder of its own with an empty out folder.
class EncryptedArchive {
public:
    // The stream closes when the constructor returns, so the archive is complete before a test can
    // pass its path on.
    EncryptedArchive() {
        const std::string path = folder_ / "encrypted.zip";
        std::ofstream file(io::test::fileSystemPath(path), std::ios::binary);
        file.write(reinterpret_cast<const char*>(kEncryptedArchive), sizeof kEncryptedArchive);
        io::Path::createFolder(out());
    }
    std::string path() const { return folder_ / "encrypted.zip"; }
    std::string out() const { return folder_ / "out"; }
    // Only names the file; the constructor does not create it.
    std::string log() const { return folder_ / "run.log"; }
    std::string readFile(const std::string& path) const { return folder_.readFile(path); }

private:
    // Holds everything the driver and the log work on, so tests declare the archive first and it
    // is destroyed last.
    io::test::TemporaryFolder folder_;
};

// Standard input from a pipe that holds text, for as long as it lives.
class StandardInput {
public:
    // Writes all the text before anyone reads, so it must fit in the pipe's buffer. The write end
    // is then closed, which makes an empty text read as an immediate end of input.
    explicit StandardInput(const std::string& text) {
#ifdef _WIN32
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        CreatePipe(&read, &write, nullptr, 1 << 16);
        DWORD written = 0;
        WriteFile(write, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(write);
        saved_ = GetStdHandle(STD_INPUT_HANDLE);
        SetStdHandle(STD_INPUT_HANDLE, read);
        read_ = read;
#else
        int ends[2];
        // On failure saved_ stays -1, so the destructor's dup2 fails and leaves descriptor 0 as it
        // was.
        if (pipe(ends) != 0) return;
        [[maybe_unused]] const ssize_t written = ::write(ends[1], text.data(), text.size());
        close(ends[1]);
        saved_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
#endif
    }
    ~StandardInput() {
#ifdef _WIN32
        // The former handle goes back first, so standard input never names a closed handle.
        SetStdHandle(STD_INPUT_HANDLE, saved_);
        CloseHandle(read_);
#else
        // Replacing descriptor 0 also closes the pipe's read end, which is why this side keeps no
        // read_.
        dup2(saved_, STDIN_FILENO);
        close(saved_);
#endif
    }
    // A copy would restore and close the same handles a second time.
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

private:
#ifdef _WIN32
    HANDLE saved_ = nullptr;
    HANDLE read_ = nullptr;
#else
    int saved_ = -1;
#endif
};

using Source = ExtractionDriver::PasswordSource;

struct SourceCase {
    const char* name;
    Source source;
    // Supplied even where it should not be read: the row None offers the right password and still
    // expects a refusal.
    std::string input;
    std::string failure;  // test::failureOf's text; "no exception" when it extracts
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class DriverPasswordSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(DriverPasswordSource, TakesThePasswordFromThere) {
    EncryptedArchive archive;
    // Must be in place before run(), which is when the password is read.
    StandardInput input(GetParam().input);
    ExtractionDriver driver(archive.path(), archive.out(), true);
    driver.setPasswordSource(GetParam().source);
    EXPECT_EQ(test::failureOf([&] { driver.run(); }), GetParam().failure);
    if (GetParam().failure == "no exception") {
        EXPECT_EQ(archive.readFile(archive.out() + kSeparator + "a.txt"), "hello\n");
    }
}

// The first two rows differ only in the line end, so it must not become part of the password. The
// expected failure includes the name of the function that threw, so renaming that function changes
// this text.
INSTANTIATE_TEST_SUITE_P(
    Sources, DriverPasswordSource,
    ::testing::Values(SourceCase{"StandardInput", Source::standardInput, "secret\n", "no exception"},
                      SourceCase{"StandardInputWithoutLineEnd", Source::standardInput, "secret", "no exception"},
                      // An empty line is an empty password: a wrong one, which
                      // this entry's check byte refuses.
                      SourceCase{"StandardInputEmpty", Source::standardInput, "",
                                 "format: bad password in format::zip::EncryptionHeader::read()"},
                      SourceCase{"None", Source::none, "secret\n",
                                 std::string("Bad argument: a password is needed: ") + sfx::kPasswordSwitch +
                                     " reads it from standard input"}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// The log hears of each file made, by the path it was made at; the
// program's entry is found however its name is written.
TEST(ExtractionDriver, LogsTheFilesAndFindsTheProgramsEntry) {
    EncryptedArchive archive;
    StandardInput input("secret\n");
    std::string path;
    {
        // Declared before the driver, which keeps a pointer to it, and so destroyed after it. The
        // block ends both before the log file is read back.
        RunLog log(archive.log());
        ExtractionDriver driver(archive.path(), archive.out(), true);
        driver.setPasswordSource(Source::standardInput);
        driver.setLog(&log);
        // The archive spells this entry a.txt, so comparing the names as plain text would miss it.
        driver.setProgramEntry("./a.txt");
        driver.run();
        EXPECT_EQ(driver.filesMade(), 1u);
        path = driver.programPath();
    }
    std::string expected = archive.out() + kSeparator + "a.txt";
    // Rewrites the path in place, because the driver and the log give absolute paths.
    io::Path::absoluteName(expected);
    EXPECT_EQ(path, expected);
    // Compares the whole file, so a second line or a repeated one would fail too.
    EXPECT_EQ(archive.readFile(archive.log()), "made " + expected + kLineEnd);
}

}  // namespace
