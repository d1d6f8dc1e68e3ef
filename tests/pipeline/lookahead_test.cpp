// Lookahead: decoders ahead of the committing thread.  Every file entry's
// blocks reach the committing thread whole and in order, each entry's end
// is told as it happened, and budgets far smaller than the entries never
// hold the run up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "pipeline/block_output.h"
#include "pipeline/lookahead.h"
#include "streams/output.h"
#include "streams/progress_listener.h"
#include "support/failure_text.h"

namespace {

using morva5::Lookahead;
using morva5::PlannedEntry;

// What a test entry is.
struct TestEntry {
    std::uint64_t size = 0;
    std::uint64_t failAt = ~std::uint64_t{0};  // a decoding failure after this many bytes
    bool openFails = false;
    bool folder = false;
};

std::uint8_t byteAt(std::size_t entry, std::uint64_t position) {
    return static_cast<std::uint8_t>(entry * 31 + position * 7 + position / 251);
}

// Entries whose bytes tell their entry and place, written in pieces of odd
// sizes, with a report every 16 KiB and a final one.
class TestSource : public morva5::EntrySource {
public:
    explicit TestSource(std::vector<TestEntry> entries) : entries_(std::move(entries)) {}
    bool concurrent() const override { return true; }
    std::unique_ptr<morva5::EntryData> open(std::size_t index, bool) override {
        if (entries_[index].openFails) throw vellox5::exception::BadFormat("cannot locate a local header");
        return std::make_unique<Data>(index, entries_[index]);
    }

private:
    class Data : public morva5::EntryData {
    public:
        Data(std::size_t index, const TestEntry& entry) : index_(index), entry_(entry) {}
        void decode(stream::Output& output, stream::ProgressListener& reports) override {
            std::uint64_t at = 0;
            struct Final {
                stream::ProgressListener& reports;
                std::uint64_t& at;
                ~Final() { reports.notify({at, at}); }
            } final{reports, at};
            std::vector<std::uint8_t> piece;
            while (at < entry_.size) {
                if (at >= entry_.failAt) throw vellox5::exception::BadData("CRC mismatch");
                const std::uint64_t end = std::min({entry_.size, at + 5000 + at % 7000, entry_.failAt});
                piece.clear();
                for (std::uint64_t p = at; p < end; ++p) piece.push_back(byteAt(index_, p));
                output.write(piece.data(), static_cast<std::uint32_t>(piece.size()));
                if (at / 16384 != end / 16384) reports.notify({end, end});
                at = end;
            }
            if (at >= entry_.failAt) throw vellox5::exception::BadData("CRC mismatch");
        }

    private:
        std::size_t index_;
        const TestEntry& entry_;
    };

    std::vector<TestEntry> entries_;
};

class LookaheadTest : public ::testing::Test {
protected:
    // The plan of the entries; files: the file entries' indexes.
    void plan(const std::vector<TestEntry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            PlannedEntry entry;
            entry.folder = entries[i].folder;
            entry.size = entries[i].size;
            entries_.push_back(entry);
            if (!entry.folder) files_.push_back(i);
        }
    }

    std::vector<PlannedEntry> entries_;
    std::vector<std::size_t> files_;
};

// What the committing thread takes of one entry.
struct Taken {
    std::string bytes;
    std::vector<std::uint64_t> reports;
    std::vector<std::uint64_t> ends;
    std::exception_ptr openFailure;
    std::exception_ptr decodeFailure;
};

Taken take(Lookahead& lookahead, std::size_t entry) {
    Taken taken;
    if ((taken.openFailure = lookahead.openFailureOf(entry))) return taken;
    morva5::Block block;
    while (lookahead.next(entry, block)) {
        taken.bytes.append(block.bytes.begin(), block.bytes.end());
        taken.reports.insert(taken.reports.end(), block.reports.begin(), block.reports.end());
        taken.ends.push_back(block.end);
        lookahead.spare(std::move(block.bytes));
    }
    taken.decodeFailure = lookahead.finish(entry);
    return taken;
}

std::string expectedBytes(std::size_t entry, std::uint64_t size) {
    std::string bytes;
    for (std::uint64_t p = 0; p < size; ++p) bytes += static_cast<char>(byteAt(entry, p));
    return bytes;
}

// Entries of every size, many more than the budgets hold: each one whole,
// its blocks in order, its final report last.
TEST_F(LookaheadTest, EveryEntryWholeAndInOrder) {
    std::vector<TestEntry> entries;
    for (std::size_t i = 0; i < 600; ++i) entries.push_back(TestEntry{i * i * 13 % 70000});
    entries[5].folder = true;
    entries[20] = TestEntry{20u << 20};  // more than the byte budget
    entries[21] = TestEntry{0};
    plan(entries);
    TestSource source(entries);
    Lookahead lookahead(entries_, files_, source, 3);
    for (const std::size_t entry : files_) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const Taken taken = take(lookahead, entry);
        ASSERT_FALSE(taken.openFailure || taken.decodeFailure);
        ASSERT_FALSE(taken.ends.empty());
        EXPECT_TRUE(std::is_sorted(taken.ends.begin(), taken.ends.end()));
        EXPECT_EQ(taken.ends.back(), entries[entry].size);
        EXPECT_EQ(taken.reports.back(), entries[entry].size);
        EXPECT_EQ(taken.bytes, expectedBytes(entry, entries[entry].size));
    }
}

// A decoding failure ends its entry after the blocks before it; an entry
// whose data is not found has none; the entries after them come whole.
TEST_F(LookaheadTest, FailuresStayWithTheirEntries) {
    std::vector<TestEntry> entries{TestEntry{100000}, TestEntry{700000, 600000}, TestEntry{10, 0, true}, TestEntry{5000}};
    plan(entries);
    TestSource source(entries);
    Lookahead lookahead(entries_, files_, source, 2);
    EXPECT_FALSE(take(lookahead, 0).decodeFailure);
    const Taken failing = take(lookahead, 1);
    EXPECT_EQ(test::failureOf([&] { std::rethrow_exception(failing.decodeFailure); }), "Bad data: CRC mismatch");
    EXPECT_EQ(failing.bytes, expectedBytes(1, 600000));
    EXPECT_TRUE(take(lookahead, 2).openFailure);
    EXPECT_EQ(take(lookahead, 3).bytes, expectedBytes(3, 5000));
}

// An entry finished before all its blocks were taken (a skipped file, a
// failing write) is dropped, its decoder stopped, and the run goes on.
TEST_F(LookaheadTest, AnEntryFinishedEarlyIsDropped) {
    std::vector<TestEntry> entries{TestEntry{30u << 20}, TestEntry{30u << 20}, TestEntry{1000}};
    plan(entries);
    TestSource source(entries);
    Lookahead lookahead(entries_, files_, source, 2);
    ASSERT_FALSE(lookahead.openFailureOf(0));
    morva5::Block block;
    ASSERT_TRUE(lookahead.next(0, block));
    lookahead.finish(0);
    ASSERT_FALSE(lookahead.openFailureOf(1));
    lookahead.finish(1);
    EXPECT_EQ(take(lookahead, 2).bytes, expectedBytes(2, 1000));
}

}  // namespace
