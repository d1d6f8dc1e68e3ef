#include "front_end/sfx_stub/extraction_driver.h"

#include "front_end/sfx_stub/password_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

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
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("driver-test-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "out");
    const std::string archive = (folder / "encrypted.zip").string();
    {
        std::ofstream file(archive, std::ios::binary);
        file.write(reinterpret_cast<const char*>(kEncryptedArchive), sizeof kEncryptedArchive);
    }
    // The console password prompt reads standard input.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    ASSERT_EQ(write(answer[1], "secret\n", 7), 7);
    close(answer[1]);
    const int savedInput = dup(STDIN_FILENO);
    dup2(answer[0], STDIN_FILENO);
    close(answer[0]);

    const std::string out = (folder / "out").string();
    std::strcpy(ExtractionDriver::destination(), out.c_str());
    ExtractionDriver(archive.c_str(), true).run();
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);

    std::ifstream extracted(folder / "out" / "a.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), "hello\n");
    EXPECT_STREQ(PasswordDialog::password(), "");
    extracted.close();
    std::filesystem::remove_all(folder);
#endif
}

}  // namespace
