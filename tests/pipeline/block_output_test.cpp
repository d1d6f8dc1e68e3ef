// BlockOutput: an entry's bytes cut into blocks, each with the progress
// reports that came in while its bytes did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/block_output.h"

namespace {

using morva5::Block;
using morva5::BlockOutput;

constexpr std::uint64_t kBlock = BlockOutput::kBlockSize;

struct Written {
    std::vector<Block> blocks;
    BlockOutput::Sink sink() {
        return [this](Block& block) { blocks.push_back(block); };
    }
};

void write(BlockOutput& output, std::uint64_t count, std::uint32_t piece) {
    const std::vector<std::uint8_t> bytes(piece, 0x5A);
    for (std::uint64_t left = count; left != 0;) {
        const auto now = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, piece));
        output.write(bytes.data(), now);
        left -= now;
    }
}

void report(BlockOutput& output, std::uint64_t position) { output.notify({position, position}); }

// Writes of any size make the same blocks: full ones, then the rest.
TEST(BlockOutput, CutsAtTheBlockSizeWhateverTheWrites) {
    for (const std::uint32_t piece : {1u, 1000u, 65536u, static_cast<std::uint32_t>(kBlock), 3000000u}) {
        SCOPED_TRACE("writes of " + std::to_string(piece));
        Written written;
        BlockOutput output(2 * kBlock + 10, written.sink());
        write(output, 2 * kBlock + 10, piece);
        output.finish();
        ASSERT_EQ(written.blocks.size(), 3u);
        EXPECT_EQ(written.blocks[0].bytes.size(), kBlock);
        EXPECT_EQ(written.blocks[1].end, 2 * kBlock);
        EXPECT_EQ(written.blocks[2].bytes.size(), 10u);
        EXPECT_EQ(written.blocks[2].end, 2 * kBlock + 10);
    }
}

// A report at a block's end belongs to that block: it is told once the
// block is written, not with the next.
TEST(BlockOutput, AReportBelongsToTheBlockOfTheByteBeforeIt) {
    Written written;
    BlockOutput output(3 * kBlock, written.sink());
    write(output, kBlock, 4096);
    report(output, kBlock);
    write(output, kBlock, 4096);
    report(output, 2 * kBlock);
    output.finish();
    report(output, 2 * kBlock);  // after the end: ignored, the output is done
    ASSERT_EQ(written.blocks.size(), 2u);
    EXPECT_EQ(written.blocks[0].reports, std::vector<std::uint64_t>{kBlock});
    EXPECT_EQ(written.blocks[1].reports, std::vector<std::uint64_t>{2 * kBlock});
}

// An empty entry gives one empty block, for its final report.
TEST(BlockOutput, AnEmptyEntryGivesOneEmptyBlock) {
    Written written;
    BlockOutput output(0, written.sink());
    report(output, 0);
    output.finish();
    ASSERT_EQ(written.blocks.size(), 1u);
    EXPECT_TRUE(written.blocks[0].bytes.empty());
    EXPECT_EQ(written.blocks[0].reports, std::vector<std::uint64_t>{0});
}

// An entry that ends on a block boundary gives no empty block after it.
TEST(BlockOutput, EndingOnABoundaryAddsNoBlock) {
    Written written;
    BlockOutput output(kBlock, written.sink());
    write(output, kBlock, 1000);
    output.finish();
    ASSERT_EQ(written.blocks.size(), 1u);
    EXPECT_EQ(written.blocks[0].end, kBlock);
}

}  // namespace
