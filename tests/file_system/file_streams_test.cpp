/*
 * Runs the FileInput and FileOutput stream adapters over real files in a TemporaryFolder. A test
 * first opens or creates a file object and then hands the stream a pointer to it, so the file must
 * outlive the stream; declaring the stream last ensures that. Closing a stream does not close its
 * file, so the writing tests close the file themselves before they read the result back by name.
 */
#include "file_system/file_input.h"
#include "file_system/file_output.h"

#include <gtest/gtest.h>

#include <string>

#include "file_system/temporary_folder.h"

namespace {

using io::test::TemporaryFolder;

TEST(FileInput, ReadsBlocksAndBytesAndSeeks) {
    TemporaryFolder folder;
    std::string name = folder / "input.bin";
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    folder.writeFile(name, std::string("\x00\x01\xFFxyz", 6));
    io::random::File file;
    file.open(name);
    stream::FileInput input(&file);
    EXPECT_EQ(input.size(), 6u);
    EXPECT_EQ(input.read(), 0x00);
    EXPECT_EQ(input.read(), 0x01);
    // A byte of 0xFF must come back as 255, not sign-extended to -1, which is the end mark
    // expected further down.
    EXPECT_EQ(input.read(), 0xFF);
    EXPECT_EQ(input.tell(), 3u);
    std::uint8_t buffer[8];
    EXPECT_EQ(input.read(nullptr, 8), 0u);
    EXPECT_EQ(input.read(buffer, 0), 0u);
    EXPECT_EQ(input.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "xyz");
    EXPECT_EQ(input.read(), -1);
    EXPECT_EQ(input.read(buffer, 8), 0u);
    input.seek(1);
    EXPECT_EQ(input.read(), 0x01);
    // The read has moved the position to 2, so only 6 - 2 = 4 bytes are left to skip.
    EXPECT_EQ(input.skip(10), 4u);
    input.close();  // the stream's close leaves the file open
    input.reset();
    EXPECT_TRUE(file.isOpen());
}

TEST(FileInput, CopiesIntoAFileOutput) {
    TemporaryFolder folder;
    std::string from = folder / "from.bin";
    std::string to = folder / "to.bin";
    folder.writeFile(from, "0123456789");
    io::random::File source;
    source.open(from);
    io::File target;
    target.create(to);
    stream::FileInput input(&source);
    stream::FileOutput output(&target);
    input.seek(2);
    EXPECT_EQ(input.copy(output, 5), 5u);
    // The first copy went from 2 to 7, which leaves the three bytes "789".
    EXPECT_EQ(input.copy(output, stream::kEverything), 3u);
    target.close();
    EXPECT_EQ(folder.readFile(to), "23456789");
}

TEST(FileOutput, WritesBlocksBytesAndTexts) {
    TemporaryFolder folder;
    std::string name = folder / "output.txt";
    io::File file;
    file.create(name);
    stream::FileOutput output(&file);
    output.write(reinterpret_cast<const std::uint8_t*>("ab"), 2);
    output.write(static_cast<std::uint8_t>('c'));
    output.write(std::string("def"));
    output.write(std::string());
    // A null block counts as nothing even with a length of 4: the total stays 2 + 1 + 3 + 2 = 8.
    output.write(nullptr, 4);
    output.fill(2, '!');
    EXPECT_EQ(output.tell(), 8u);
    EXPECT_EQ(output.size(), 8u);
    output.flush();
    output.close();
    EXPECT_TRUE(file.isOpen());
    file.close();
    EXPECT_EQ(folder.readFile(name), "abcdef!!");
}

TEST(FileOutput, ResizeIsTheFilesOwn) {
    TemporaryFolder folder;
    std::string sequentialName = folder / "sequential.bin";
    std::string randomName = folder / "random.bin";

    io::File sequential;
    sequential.create(sequentialName);
    stream::FileOutput padded(&sequential);
    padded.write(std::string("ab"));
    padded.resize(4);
    // The position is 4 by now, and a sequential file cannot go back to 1; the random file below
    // can be cut.
    EXPECT_THROW(padded.resize(1), io::Exception);
    sequential.close();
    EXPECT_EQ(folder.readFile(sequentialName), "ab\xBC\xBC");

    io::random::File random;
    random.create(randomName);
    stream::FileOutput cut(&random);
    cut.write(std::string("abcdef"));
    cut.resize(2);
    random.close();
    EXPECT_EQ(folder.readFile(randomName), "ab");
}

}  // namespace
