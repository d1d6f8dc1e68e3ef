/*
 * Runs the Deflate entry decoder on real and hand-made streams and checks the bytes delivered, the
 * CRC, the running total and how far the input is read. In each test the decoder is built on the
 * fixture's unpacker and given its input and output sizes before decode is called. Failures are
 * told apart by exception type: broken or cut data, output beyond the declared size, and a cancel
 * by the progress handler.
 */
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
    // The default leaves practically every query accepted. The count is compared before it is
    // raised, so 0 refuses the very first query and 2 would accept two and refuse the third.
    unsigned refuseFrom = ~0u;
    static bool answer(std::uint32_t, void* self) {
        auto* progress = static_cast<Progress*>(self);
        return progress->queries++ < progress->refuseFrom;
    }
};

class DeflatedDecoderTest : public ::testing::Test {
protected:
    // The handler receives the address of the fixture's own progress, so a test can still set
    // refuseFrom after this registration and the next query sees it.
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
        // The 8-bit codes for symbols 280 to 287 start at 0xC0, so 285 is 0xC0 + 5. It has no
        // extra bits, so the distance code follows at once.
        w.code(0xC5, 8);  // length symbol 285: 258
        w.code(0, 5);     // distance 1
    }
    w.code(0, 7);  // end of block
    return w.finish();
}

TEST_F(DeflatedDecoderTest, DecodesAnEntryAndItsCrc) {
    const Bytes data = inflate_test::dynamicVector();
    const Bytes text = inflate_test::vectorText();
    FragmentInput input(data, 100);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    // A start other than zero shows that decode adds to the total instead of replacing it: 1000 +
    // 3820 gives 4820.
    decoder.setRunningTotal(1000);
    decoder.setInputSize(data.size());
    decoder.setExpectedOutputSize(text.size());
    decoder.decode(input, destination);
    EXPECT_EQ(destination.bytes, text);
    EXPECT_EQ(decoder.crc(), test::legacy::crc32(text));
    EXPECT_EQ(decoder.runningTotal(), 1000 + text.size());
}

TEST_F(DeflatedDecoderTest, DestinationGetsBufferedBlocks) {
    const Bytes data = longFixedBlock();
    FragmentInput input(data);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setInputSize(data.size());
    decoder.setExpectedOutputSize(51601);
    decoder.decode(input, destination);
    ASSERT_EQ(destination.bytes.size(), 1u + 200 * 258);
    // The literal and the 200 matches must arrive as one write, not as 201 small ones.
    EXPECT_EQ(destination.writes, (std::vector<std::uint32_t>{51601}));
    EXPECT_EQ(decoder.crc(), test::legacy::crc32(Bytes(51601, 'a')));
}

// The data size bounds what Inflate may read: the next record, which
// follows the entry's data, is not taken for more of it.
TEST_F(DeflatedDecoderTest, ReadsNoFurtherThanTheEntrysData) {
    const Bytes data = inflate_test::dynamicVector();
    Bytes followed = data;
    followed.insert(followed.end(), 1000, 0x50);
    FragmentInput input(followed, 7);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    // One byte short, so the decoder still needs input when it reaches the limit, although the
    // source has more bytes to give.
    decoder.setInputSize(data.size() - 1);
    decoder.setExpectedOutputSize(inflate_test::vectorText().size());
    EXPECT_THROW(decoder.decode(input, destination), algorithm::Exception);
    EXPECT_LE(input.tell(), data.size() - 1);
}

// A bomb: the data declares 5 bytes and holds 51,601.
TEST_F(DeflatedDecoderTest, StopsAtTheDeclaredSize) {
    const Bytes data = longFixedBlock();
    FragmentInput input(data);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setInputSize(data.size());
    decoder.setExpectedOutputSize(5);
    EXPECT_THROW(decoder.decode(input, destination), vellox5::exception::BadData);
    // The check must come before delivery; an output holding fewer bytes, or none, also passes.
    EXPECT_LE(destination.bytes.size(), 5u);
}

TEST_F(DeflatedDecoderTest, CorruptDataLeavesTotalAndCrc) {
    Bytes data = inflate_test::dynamicVector();
    // Cutting the stream to 200 bytes removes its end, so decoding fails partway, after the total
    // has been set to 77.
    data.resize(200);
    FragmentInput input(data);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setRunningTotal(77);
    decoder.setInputSize(data.size());
    decoder.setExpectedOutputSize(inflate_test::vectorText().size());
    EXPECT_THROW(decoder.decode(input, destination), algorithm::Exception);
    // Output produced before the failure must not be counted, and the CRC must not show a partial
    // value.
    EXPECT_EQ(decoder.runningTotal(), 77u);
    EXPECT_EQ(decoder.crc(), 0u);
}

TEST_F(DeflatedDecoderTest, CancelInsideAFixedBlockUnwindsThroughTheTransform) {
    // The first full window reaches the progress output and is refused;
    // the fixed tables built for the block are released on the way out.
    progress.refuseFrom = 0;
    const Bytes data = longFixedBlock();
    FragmentInput input(data);
    RecordingOutput destination;
    format::zip::DeflatedDecoder decoder(unpacker);
    decoder.setInputSize(data.size());
    decoder.setExpectedOutputSize(51601);
    // A refused query surfaces as its own exception type, so a caller can tell a cancel from
    // corrupt data.
    EXPECT_THROW(decoder.decode(input, destination), vellox5::exception::Evacuation);
    EXPECT_EQ(decoder.runningTotal(), 0u);
}

}  // namespace
