// The failure rule of extraction: whatever fails at an entry, a run with
// threads leaves what one thread leaves.  Faults are injected at the
// platform's output calls (the N-th create, write, time stamp, close or
// folder, for every N a run makes), cancels at every query, and
// data failures at every file entry; each run with one job and with the
// default must end the same: the same files and bytes, the same failure
// and failing entry, the same events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/faulty_output_calls.h"
#include "zip/support/archive_builder.h"
#include "zip/support/extraction_support.h"

namespace {

using test::Answers;
using test::Archive;
using test::ArchiveBuilder;
using test::bytesOf;
using test::ArchiveEntry;
using test::deflated;
using test::folder;
using test::stored;
using test::Fault;
using test::FaultyOutputCalls;
using test::Outcome;


// Bytes that tell their place: a block written twice, lost or cut wrongly
// shows.
std::string placeBytes(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    return data;
}

// Tiny files, an empty one, files of several blocks, a large one of many,
// folder entries before and after their files, an empty folder.
Archive mixedArchive(std::size_t large) {
    return ArchiveBuilder()
        .add(folder("top"))
        .add(stored("top/tiny.txt", "t"))
        .add(deflated("top/small.txt", std::string(20000, 's')))
        .add(stored("top/empty", ""))
        .add(deflated("top/blocks.bin", placeBytes(700000)))
        .add(stored("late/a.txt", "a"))
        .add(folder("late"))
        .add(deflated("large.bin", placeBytes(large)))
        .add(stored("after/x.txt", "x"))
        .add(folder("empty folder"))
        .add(stored("last.txt", "the end"))
        .build();
}

// More than the lookahead keeps decoded ahead of its writer.
constexpr std::size_t kLarge = 9u << 20;

constexpr unsigned kDefaultJobs = 0;

// Both runs end the same; message: what the rows differ by.
void expectTheSame(const Outcome& alone, const Outcome& ahead) {
    EXPECT_EQ(ahead.failure, alone.failure);
    EXPECT_EQ(ahead.failedEntry, alone.failedEntry);
    EXPECT_EQ(test::differingFiles(ahead, alone), "");
    EXPECT_EQ(test::firstDifferentEvent(alone.events, ahead.events), "");
}

Outcome runWith(const Archive& archive, unsigned jobs, Fault fault, unsigned number, const Answers& answers = {}) {
    FaultyOutputCalls calls(fault, number);
    return test::extractWithJobs(archive, jobs, "", answers, 0, &calls);
}

class OutputFaults : public ::testing::TestWithParam<Fault> {};

// Every call of the kind, in turn, fails.
TEST_P(OutputFaults, LeaveWhatOneThreadLeaves) {
    const Fault kind = GetParam();
    const Archive archive = mixedArchive(kLarge);
    unsigned calls;
    {
        FaultyOutputCalls counting(Fault::none, 0);
        const Outcome clean = test::extractWithJobs(archive, 1, "", {}, 0, &counting);
        ASSERT_EQ(clean.failure, "no exception");
        calls = counting.count(kind);
    }
    ASSERT_GT(calls, 0u);
    for (unsigned number = 1; number <= calls; ++number) {
        SCOPED_TRACE(std::string(test::nameOf(kind)) + " number " + std::to_string(number));
        const Outcome alone = runWith(archive, 1, kind, number);
        const Outcome ahead = runWith(archive, kDefaultJobs, kind, number);
        expectTheSame(alone, ahead);
        // A time that cannot be set leaves the file as it is; every other
        // fault fails the run.
        EXPECT_EQ(alone.failure == "no exception", kind == Fault::stamp) << alone.failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFaults,
                         ::testing::Values(Fault::create, Fault::write, Fault::stamp, Fault::close, Fault::folder),
                         [](const ::testing::TestParamInfo<Fault>& info) { return test::nameOf(info.param); });

// The query events whose answer can stop or change a run.
const char* const kQueries[] = {"decodeStarting", "fileStarting", "progress", "removePartialOutput"};

// The i-th query (counting all of them) answered false, every other true.
Answers falseAt(int i) {
    auto asked = std::make_shared<int>(0);
    Answers answers;
    for (const char* query : kQueries) answers[query] = [asked, i](std::uint32_t) { return (*asked)++ != i; };
    return answers;
}

TEST(CancelAtEveryQuery, LeavesWhatOneThreadLeaves) {
    // A large entry of a few blocks keeps the number of queries small.
    const Archive archive = mixedArchive(1200000);
    const Outcome clean = runWith(archive, 1, Fault::none, 0);
    int queries = 0;
    for (const std::string& event : clean.events) {
        for (const char* query : kQueries) {
            if (event.rfind(query, 0) == 0) ++queries;
        }
    }
    ASSERT_GT(queries, 20);
    for (int i = 0; i < queries; ++i) {
        SCOPED_TRACE("query " + std::to_string(i) + " answered false");
        expectTheSame(runWith(archive, 1, Fault::none, 0, falseAt(i)),
                      runWith(archive, kDefaultJobs, Fault::none, 0, falseAt(i)));
    }
}

// Each entry's last byte altered in turn (its data's, a CRC failure there),
// or its local header's signature (its data not found).
TEST(DataFailureAtEveryEntry, LeavesWhatOneThreadLeaves) {
    const Archive good = mixedArchive(kLarge);
    const std::size_t count = good.localOffsets.size();
    for (std::size_t entry = 0; entry < count; ++entry) {
        for (const bool header : {false, true}) {
            SCOPED_TRACE("entry " + std::to_string(entry) + (header ? ", local header" : ", last byte"));
            const std::size_t next = entry + 1 < count ? good.localOffsets[entry + 1] : good.directoryOffset;
            Archive archive = good;
            archive.bytes[header ? good.localOffsets[entry] : next - 1] ^= 0x5A;
            const Outcome alone = runWith(archive, 1, Fault::none, 0);
            expectTheSame(alone, runWith(archive, kDefaultJobs, Fault::none, 0));
        }
    }
}

}  // namespace
