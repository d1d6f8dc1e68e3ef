#include "decompressors/deflated_decoder.h"

#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "tests/decompressors/deflate_vectors_support.h"
#include "tests/decompressors/inflate_support.h"
#include "tests/decompressors/legacy_corpus_support.h"

namespace {

using inflate_test::BitWriter;
using inflate_test::Bytes;
using inflate_test::FragmentInput;
using inflate_test::RecordingOutput;

// Answers the unpacker's progress queries, refusing from a given query on.
struct Progress {
    unsigned queries = 0;
    unsigned refuseFrom = ~0u;
    static bool answer(std::uint32_t, void* self) {
        auto* progress = static_cast<Progress*>(self);
        return progress->queries++ < progress->refuseFrom;
    }
};

class DeflatedDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { unpacker.events().progress.add(&Progress::answer, &progress); }

    morva5::Unpacker unpacker;
    Progress progress;
};

// A final fixed-code block: one 'a', then 200 matches of 258 at distance 1.
Bytes longFixedBlock() {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    w.code(0x30 + 'a', 8);
    for (int i = 0; i < 200; ++i) {
        w.code(0xC5, 8);  // length symbol 285: 258
        w.code(0, 5);     // distance 1
    }
    w.code(0, 7);  // end of block
    return w.finish();
}

TEST_F(DeflatedDecoderTest, DecodesAnEntryAndItsCrc) {
    FragmentInput input(inflate_test::dynamicVector(), 100);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setRunningTotal(1000);
    // Deflate data ends itself: a wrong expected size changes nothing.
    decoder.setExpectedOutputSize(1);
    decoder.decode(input, destination);
    const Bytes text = inflate_test::vectorText();
    EXPECT_EQ(destination.bytes, text);
    EXPECT_EQ(decoder.crc(), test::legacy::crc32(text));
    EXPECT_EQ(decoder.runningTotal(), 1000 + text.size());
}

TEST_F(DeflatedDecoderTest, DestinationGetsBufferedBlocks) {
    FragmentInput input(longFixedBlock());
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.decode(input, destination);
    ASSERT_EQ(destination.bytes.size(), 1u + 200 * 258);
    EXPECT_EQ(destination.writes, (std::vector<std::uint32_t>{51601}));
    EXPECT_EQ(decoder.crc(), test::legacy::crc32(Bytes(51601, 'a')));
}

TEST_F(DeflatedDecoderTest, CorruptDataLeavesTotalAndCrc) {
    Bytes data = inflate_test::dynamicVector();
    data.resize(200);
    FragmentInput input(data);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setRunningTotal(77);
    EXPECT_THROW(decoder.decode(input, destination), algorithm::Exception);
    EXPECT_EQ(decoder.runningTotal(), 77u);
    EXPECT_EQ(decoder.crc(), 0u);
}

TEST_F(DeflatedDecoderTest, CancelInsideAFixedBlockUnwindsThroughTheTransform) {
    // The first full window reaches the progress output and is refused;
    // the fixed tables built for the block are released on the way out.
    progress.refuseFrom = 0;
    FragmentInput input(longFixedBlock());
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    EXPECT_THROW(decoder.decode(input, destination), vellox5::exception::Evacuation);
    EXPECT_EQ(decoder.runningTotal(), 0u);
}

}  // namespace
