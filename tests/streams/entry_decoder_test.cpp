#include "streams/entry_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "streams/crc32.h"
#include "streams/stored_decoder.h"
#include "support/memory_streams.h"
#include "support/write_log_output.h"

namespace {

using test::Bytes;

// Records every progress query and answers from a script.
struct ProgressJournal {
    std::vector<std::uint32_t> values;
    std::size_t refuseAt = ~std::size_t{0};  // index of the first query answered false

    static bool listen(std::uint32_t value, void* self) {
        auto* journal = static_cast<ProgressJournal*>(self);
        journal->values.push_back(value);
        return journal->values.size() - 1 < journal->refuseAt;
    }
};

// A transform that writes a script of block lengths (0: one single byte),
// so that the chain's reaction to each write can be watched.
class ScriptedTransform : public stream::Transform {
public:
    explicit ScriptedTransform(std::vector<std::uint32_t> writes) : writes_(std::move(writes)) {}
    std::uint64_t process(stream::Input&, stream::Output& output) override {
        const Bytes block(200000, 0x61);
        std::uint64_t written = 0;
        for (std::uint32_t length : writes_) {
            if (length == 0) {
                output.write(std::uint8_t{0x61});
                ++written;
            } else {
                output.write(block.data(), length);
                written += length;
            }
        }
        return written;
    }

private:
    std::vector<std::uint32_t> writes_;
};

// A buffered decoder around the scripted transform, run by full processing.
class ScriptedDecoder : public format::zip::EntryDecoder {
public:
    ScriptedDecoder(morva5::Unpacker& unpacker, std::vector<std::uint32_t> writes)
        : EntryDecoder(unpacker, std::make_unique<ScriptedTransform>(std::move(writes))) {}

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override {
        return transform.process(input, output);
    }
};

std::uint32_t crcOfAs(std::size_t n) {
    // CRC-32 of n bytes 0x61 by the bit-by-bit definition.
    std::uint32_t value = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        value ^= 0x61;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
    }
    return ~value;
}

class EntryDecoderTest : public testing::Test {
protected:
    void SetUp() override { unpacker.events().progress.add(&ProgressJournal::listen, &journal); }

    morva5::Unpacker unpacker;
    ProgressJournal journal;
};

struct ChainCase {
    const char* name;
    std::vector<std::uint32_t> writes;
    std::uint64_t runningTotal;
    unsigned progressShift;                  // the archive's progress unit
    std::vector<std::uint32_t> progress;     // values of the progress queries, final one included
    std::vector<std::uint32_t> destination;  // block writes the destination got
};

class EntryDecoderChain : public EntryDecoderTest,
                          public testing::WithParamInterface<ChainCase> {};

TEST_P(EntryDecoderChain, ReportsFromTheTransformSideAndBuffersTowardsTheDestination) {
    const ChainCase& c = GetParam();
    test::MemoryInput input({});
    test::WriteLogOutput destination;
    std::uint64_t length = 0;
    for (std::uint32_t w : c.writes) length += w == 0 ? 1 : w;
    unpacker.archive().progressShift = c.progressShift;
    ScriptedDecoder decoder(unpacker, c.writes);
    decoder.setRunningTotal(c.runningTotal);
    decoder.setExpectedOutputSize(length);
    decoder.decode(input, destination);
    EXPECT_EQ(journal.values, c.progress);
    EXPECT_EQ(destination.writes, c.destination);
    EXPECT_EQ(destination.bytes.size(), length);
    EXPECT_EQ(decoder.runningTotal(), c.runningTotal + length);
    EXPECT_EQ(decoder.crc(), crcOfAs(length));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryDecoderChain,
    testing::Values(
        // No report while writing; one at teardown with position 0; CRC 0.
        ChainCase{"emptyEntry", {}, 0, 0, {0}, {}},
        ChainCase{"oneReportAfterTheGranule", {16383, 0}, 0, 0, {16384, 16384}, {16384}},
        // A write of a buffer or more passes the empty buffer in one piece.
        ChainCase{"oneBigWriteOneReport", {100000}, 0, 0, {100000, 100000}, {100000}},
        // Beyond 4 GiB the archive's unit is bytes shifted right.
        ChainCase{"progressInTheArchivesUnit", {16384}, 1ull << 35, 4, {2147484672u, 2147484672u}, {16384}},
        // Small writes reach the destination in 64 KiB blocks.
        ChainCase{"smallWritesAreGathered", std::vector<std::uint32_t>(70000, 0), 0, 0,
                  {16384, 32768, 49152, 65536, 70000}, {65536, 4464}}),
    [](const testing::TestParamInfo<ChainCase>& info) { return info.param.name; });

TEST_F(EntryDecoderTest, CancelThrowsEvacuationAndLeavesTotalAndCrc) {
    journal.refuseAt = 0;
    test::MemoryInput input({});
    test::WriteLogOutput destination;
    ScriptedDecoder decoder(unpacker, {20000, 20000});
    decoder.setRunningTotal(5);
    decoder.setExpectedOutputSize(40000);
    try {
        decoder.decode(input, destination);
        FAIL() << "no exception";
    } catch (const vellox5::exception::Evacuation& e) {
        EXPECT_EQ(e.message(), "");
    }
    EXPECT_EQ(decoder.runningTotal(), 5u);
    EXPECT_EQ(decoder.crc(), 0u);
    // The refused report came after the first write; the final report was
    // made too and its refusal swallowed; the buffer still gave its bytes.
    EXPECT_EQ(journal.values, (std::vector<std::uint32_t>{20005, 20005}));
    EXPECT_EQ(destination.bytes.size(), 20000u);
}

// The declared size is a fact: a transform that writes more fails at the
// first write beyond it, before the destination sees a byte too many, and
// one that writes less fails at its end.
struct SizeCase {
    const char* name;
    std::vector<std::uint32_t> writes;
    std::uint64_t declared;
    std::size_t reachesTheDestination;
};

class DeclaredSize : public EntryDecoderTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(DeclaredSize, IsNeitherPassedNorMissed) {
    const SizeCase& c = GetParam();
    test::MemoryInput input({});
    test::WriteLogOutput destination;
    ScriptedDecoder decoder(unpacker, c.writes);
    decoder.setExpectedOutputSize(c.declared);
    try {
        decoder.decode(input, destination);
        FAIL() << "no exception";
    } catch (const vellox5::exception::BadData& e) {
        EXPECT_EQ(e.message(), "size mismatch in zip reader; data is invalid");
    }
    EXPECT_EQ(destination.bytes.size(), c.reachesTheDestination);
    EXPECT_EQ(decoder.runningTotal(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredSize,
    testing::Values(SizeCase{"bombDeclaringFiveBytes", std::vector<std::uint32_t>(1000, 65536), 5, 0},
                    SizeCase{"byteBeyond", {100, 0}, 100, 100},
                    SizeCase{"blockBeyond", {100, 100}, 150, 100},
                    SizeCase{"short", {100, 100}, 300, 200},
                    SizeCase{"nothingOfSome", {}, 1, 0}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

Bytes counting(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    return bytes;
}

// Stored entries whose sizes agree: what the copy takes is what is written.
struct StoredCase {
    const char* name;
    std::size_t available;
    std::uint64_t inputSize;
    std::uint32_t fragment;
    std::size_t copied;
};

class StoredDecoderCopy : public EntryDecoderTest,
                          public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredDecoderCopy, CopiesTheInputSizeUnbuffered) {
    const StoredCase& c = GetParam();
    const Bytes data = counting(c.available);
    test::MemoryInput input(data, c.fragment);
    test::WriteLogOutput destination;
    format::zip::StoredDecoder decoder(unpacker);
    decoder.setInputSize(c.inputSize);
    decoder.setExpectedOutputSize(c.copied);
    decoder.setRunningTotal(1000);
    decoder.decode(input, destination);
    const Bytes expected(data.begin(), data.begin() + c.copied);
    EXPECT_EQ(destination.bytes, expected);
    EXPECT_EQ(decoder.runningTotal(), 1000 + c.copied);
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    crc.update(expected.data(), static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(decoder.crc(), ~crc.value());
    // Without a buffer the destination sees the copy's own blocks, and is
    // flushed by the copy and once more by the decoder.
    EXPECT_EQ(destination.flushes, 2);
    ASSERT_FALSE(journal.values.empty());
    EXPECT_EQ(journal.values.back(), 1000 + c.copied);
    EXPECT_EQ(input.tell(), c.copied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDecoderCopy,
    testing::Values(StoredCase{"empty", 0, 0, 0, 0},
                    StoredCase{"stopsAtTheInputSize", 100, 60, 0, 60},
                    StoredCase{"largerThanABlock", 150000, 140000, 0, 140000},
                    // The copy stops after the first read that came short.
                    StoredCase{"inFragments", 100, 100, 30, 30}),
    [](const testing::TestParamInfo<StoredCase>& info) { return info.param.name; });

TEST_F(EntryDecoderTest, NoListenerMeansGoOn) {
    morva5::Unpacker quiet;
    const Bytes data = counting(40000);
    test::MemoryInput input(data);
    test::WriteLogOutput destination;
    format::zip::StoredDecoder decoder(quiet);
    decoder.setInputSize(40000);
    decoder.setExpectedOutputSize(40000);
    decoder.decode(input, destination);
    EXPECT_EQ(destination.bytes, data);
}

}  // namespace
