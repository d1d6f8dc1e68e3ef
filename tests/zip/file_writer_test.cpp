// The thread that writes, stamps and closes the files of entries decoded
// into memory: order and completeness within tight budgets, and where it
// stops when a file fails.
#include "zip/file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exceptions.h"

namespace {

using morva5::FileWriter;
using morva5::HandedFile;
using morva5::WriterFailure;

// What the files did, in order.  Only the writer thread appends to it
// until settle() returns, which orders its appends before the test reads.
using Journal = std::vector<std::string>;

// A file that keeps what is done to it in the journal instead of on disk,
// and fails at one step when told to.
class JournalFile : public io::File {
public:
    enum class Step { none, write, close };

    JournalFile(Journal* journal, int number, Step failing) : journal_(journal), number_(number), failing_(failing) {}

    void write(const void*, std::uint32_t count) override {
        if (failing_ == Step::write) throw io::OutputException("cannot write to file " + std::to_string(number_));
        log("write " + std::to_string(count));
    }
    bool setModificationFileTime(std::uint64_t time) override {
        log("time " + std::to_string(time));
        return true;
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        if (failing_ == Step::close) throw io::Exception("cannot close file " + std::to_string(number_));
        log("close");
    }

private:
    void log(const std::string& what) { journal_->push_back(std::to_string(number_) + " " + what); }

    Journal* journal_;
    int number_;
    Step failing_;
    bool closed_ = false;
};

// File number of bytes: number * 37 % 300, some beyond the whole budget.
HandedFile handed(Journal& journal, int number, JournalFile::Step failing = JournalFile::Step::none) {
    HandedFile file;
    file.file = std::make_unique<JournalFile>(&journal, number, failing);
    file.bytes.assign(static_cast<std::size_t>(number * 37 % 300), static_cast<std::uint8_t>(number));
    if (number % 2 == 0) file.modified = 1000 + number;
    file.description.entryName = "entry" + std::to_string(number);
    return file;
}

// What a file that succeeds leaves in the journal.
void expectWritten(Journal& expected, int number) {
    const std::size_t size = static_cast<std::size_t>(number * 37 % 300);
    if (size != 0) expected.push_back(std::to_string(number) + " write " + std::to_string(size));
    if (number % 2 == 0) expected.push_back(std::to_string(number) + " time " + std::to_string(1000 + number));
    expected.push_back(std::to_string(number) + " close");
}

// Budgets far below what is handed over: hand() waits for room again and
// again, and every file still arrives once, whole, in order.
TEST(FileWriter, WritesStampsAndClosesEveryFileInOrder) {
    Journal journal, expected;
    {
        FileWriter writer(100, 2);
        for (int number = 0; number < 200; ++number) {
            EXPECT_TRUE(writer.hand(handed(journal, number)));
            expectWritten(expected, number);
        }
        const WriterFailure failure = writer.settle();
        EXPECT_FALSE(failure.exception);
        EXPECT_TRUE(failure.files.empty());
        EXPECT_EQ(journal, expected);
    }
}

struct FailureCase {
    const char* name;
    JournalFile::Step step;
    std::string message;
};

class FileWriterFailure : public ::testing::TestWithParam<FailureCase> {};

// File 5 of 10 fails: the files before it are whole, it and the later ones
// come back in order, the later ones untouched, and the writer takes no
// more files.
TEST_P(FileWriterFailure, StopsAtTheFailingFile) {
    Journal journal, expected;
    FileWriter writer(1000, 64);
    for (int number = 0; number < 10; ++number) {
        writer.hand(handed(journal, number, number == 5 ? GetParam().step : JournalFile::Step::none));
        if (number < 5) expectWritten(expected, number);
    }
    // The failing file is closed all the same; a failing close is not
    // tried again.
    if (GetParam().step == JournalFile::Step::write) expected.push_back("5 close");
    if (GetParam().step == JournalFile::Step::close) expected.push_back("5 write " + std::to_string(5 * 37 % 300));
    WriterFailure failure = writer.settle();
    ASSERT_TRUE(failure.exception);
    try {
        std::rethrow_exception(failure.exception);
    } catch (const un::exception& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
    std::vector<std::string> returned;
    for (const HandedFile& file : failure.files) returned.push_back(file.description.entryName);
    EXPECT_EQ(returned, (std::vector<std::string>{"entry5", "entry6", "entry7", "entry8", "entry9"}));
    EXPECT_EQ(journal, expected);

    EXPECT_FALSE(writer.hand(handed(journal, 10)));
    EXPECT_FALSE(writer.settle().exception);
    EXPECT_EQ(journal, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWriterFailure,
                         ::testing::Values(FailureCase{"write", JournalFile::Step::write, "cannot write to file 5"},
                                           FailureCase{"close", JournalFile::Step::close, "cannot close file 5"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
