// FileFinisher: files written whole, stamped and closed off the committing
// thread, in order; the first close that fails is told at the end, and no
// file is left open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "file_system/file.h"
#include "file_system/platform.h"
#include "pipeline/file_finisher.h"
#include "support/failure_text.h"
#include "support/faulty_output_calls.h"

namespace {

namespace fs = std::filesystem;

class FileFinisherTest : public ::testing::Test {
protected:
    FileFinisherTest() {
        folder_ = fs::temp_directory_path() /
                  ("file-finisher-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~FileFinisherTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::unique_ptr<io::File> written(int number) {
        auto file = std::make_unique<io::File>();
        file->createNew((folder_ / ("f" + std::to_string(number))).string());
        file->write("x", 1);
        return file;
    }
    std::uint64_t timeOf(int number) {
        std::uint64_t time = 0;
        io::platform::fileTime((folder_ / ("f" + std::to_string(number))).string(), io::platform::TimeKind::modification,
                               time);
        return time;
    }

    fs::path folder_;
};

constexpr std::uint64_t k2001 = 126485376000000000;  // 2001-10-25 in file time

// More files than it holds at once: every one stamped and closed.
TEST_F(FileFinisherTest, StampsAndClosesEveryFile) {
    constexpr int kFiles = 3 * morva5::FileFinisher::kFiles;
    {
        morva5::FileFinisher finisher;
        for (int i = 0; i < kFiles; ++i) finisher.hand(written(i), k2001 + i * 10000000ull);
        EXPECT_FALSE(finisher.finish());
    }
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(timeOf(i), k2001 + i * 10000000ull) << i;
}

// A close that fails is the one finish() tells, the first in order; the
// files after it are still closed.
TEST_F(FileFinisherTest, TheFirstFailingCloseIsTold) {
    test::FaultyOutputCalls calls(test::Fault::close, 3);
    io::platform::setOutputCalls(&calls);
    std::exception_ptr failure;
    {
        morva5::FileFinisher finisher;
        for (int i = 0; i < 10; ++i) finisher.hand(written(i), std::nullopt);
        failure = finisher.finish();
    }
    io::platform::setOutputCalls(nullptr);
    EXPECT_EQ(test::failureOf([&] { std::rethrow_exception(failure); }),
              "I/O: io::File::close() cannot close " + (folder_ / "f2").string());
    EXPECT_EQ(calls.count(test::Fault::close), 10u);
}

}  // namespace
