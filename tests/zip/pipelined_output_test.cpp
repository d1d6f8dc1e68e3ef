// The pipeline that writes a large entry's bytes on a thread of its own:
// order and completeness, a failing file, an entry abandoned in front of it.
#include "zip/pipelined_output.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support/write_log_output.h"

namespace {

using morva5::PipelinedOutput;
using test::Bytes;

constexpr std::uint32_t kBlock = PipelinedOutput::kBlockSize;

// Bytes that tell their position, so that a lost or repeated block shows.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// An output whose block write number failAt (from 0) fails, and every one
// after it: what a full disk does.
class FailingOutput : public test::WriteLogOutput {
public:
    explicit FailingOutput(std::size_t failAt) : failAt_(failAt) {}
    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (writes.size() >= failAt_) throw std::runtime_error("disk full");
        test::WriteLogOutput::write(data, length);
    }

private:
    std::size_t failAt_;
};

// Writes in pieces of these sizes, in turn, until all of data is written.
void writeInPieces(stream::Output& output, const Bytes& data, const std::vector<std::uint32_t>& pieces) {
    std::size_t at = 0;
    for (std::size_t turn = 0; at < data.size(); ++turn) {
        const std::uint32_t piece = pieces[turn % pieces.size()];
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(piece, data.size() - at));
        if (length == 1) {
            output.write(data[at]);
        } else {
            output.write(data.data() + at, length);
        }
        at += length;
    }
}

struct PiecesCase {
    const char* name;
    std::size_t size;
    std::vector<std::uint32_t> pieces;
};

class PipelinedOutputPieces : public ::testing::TestWithParam<PiecesCase> {};

// Everything arrives once, in order, in whole blocks but the last, and
// the inner output is flushed after the last block.
TEST_P(PipelinedOutputPieces, DeliversEveryByteInOrder) {
    const Bytes data = pattern(GetParam().size);
    test::WriteLogOutput inner;
    {
        PipelinedOutput pipelined(&inner);
        writeInPieces(pipelined, data, GetParam().pieces);
        EXPECT_EQ(pipelined.tell(), data.size());
        pipelined.flush();
        EXPECT_EQ(inner.bytes, data);
        EXPECT_EQ(inner.flushes, 1);
    }
    for (std::size_t i = 0; i + 1 < inner.writes.size(); ++i) EXPECT_EQ(inner.writes[i], kBlock) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelinedOutputPieces,
    ::testing::Values(PiecesCase{"nothing", 0, {1}}, PiecesCase{"bytes", 3000, {1}},
                      PiecesCase{"oneBlockExactly", kBlock, {kBlock}},
                      PiecesCase{"smallWritesOverManyBlocks", 9 * kBlock + 5, {1, 4093, 65536, 17}},
                      PiecesCase{"writesLargerThanTheRing", 11 * kBlock + 1, {5 * kBlock + 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A failing inner write stops the writer: nothing after it is written, and
// the failure reaches the writing thread no later than at flush.
TEST(PipelinedOutput, ReportsAFailingWriteAndWritesNothingAfterIt) {
    const Bytes data = pattern(20 * kBlock);
    FailingOutput inner(3);
    PipelinedOutput pipelined(&inner);
    EXPECT_THROW(
        {
            writeInPieces(pipelined, data, {65536});
            pipelined.flush();
        },
        std::runtime_error);
    EXPECT_THROW(pipelined.flush(), std::runtime_error);
    EXPECT_EQ(inner.bytes, Bytes(data.begin(), data.begin() + 3 * kBlock));
}

// Abandoned in front (a cancel, a bad CRC), the pipeline still writes all
// it accepted before it goes, as a plain buffered output would.
TEST(PipelinedOutput, WritesWhatItAcceptedWhenDestroyedWithoutFlush) {
    const Bytes data = pattern(6 * kBlock + 100);
    test::WriteLogOutput inner;
    {
        PipelinedOutput pipelined(&inner);
        writeInPieces(pipelined, data, {30000});
    }
    EXPECT_EQ(inner.bytes, data);
}

}  // namespace
