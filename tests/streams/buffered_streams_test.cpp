// Buffered, random buffered and safe inputs, and the buffered output.
#include <gtest/gtest.h>

#include <functional>

#include "engine/exceptions.h"
#include "streams/buffered_input.h"
#include "streams/buffered_output.h"
#include "streams/random_buffered_input.h"
#include "streams/safe_input.h"
#include "support/failure_text.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;
using test::MemoryInput;
using test::MemoryOutput;

// Since 7 is odd, the values repeat only after 256 positions, so a byte taken from a wrong offset
// nearby shows up: index 20 gives 141, index 21 gives 148.
Bytes countingBytes(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

using test::failureOf;

TEST(BufferedInput, ZeroCapacityIsRefused) {
    MemoryInput inner({});
    // The lambda only constructs the object; the refusal must come from the constructor, before
    // any read.
    EXPECT_EQ(failureOf([&] { stream::BufferedInput b(&inner, 0); }),
              "stream: zero buffer size in stream::BufferedInput");
    // The null output does no harm here: a constructor that throws leaves no object, so no
    // destructor runs to write to it.
    EXPECT_EQ(failureOf([&] { stream::BufferedOutput b(nullptr, 0); }),
              "stream: zero buffer size in stream::BufferedOutput");
}

TEST(BufferedInput, EmptyInput) {
    MemoryInput inner({});
    stream::BufferedInput input(&inner, 16);
    std::uint8_t buffer[4];
    // The end is told in two ways: -1 from the single-byte read, a value no byte can have, and a
    // count of 0 from the block read. Neither throws.
    EXPECT_EQ(input.read(), -1);
    EXPECT_EQ(input.read(buffer, 4), 0u);
    EXPECT_EQ(input.tell(), 0u);
}

TEST(BufferedInput, BlockReadHandsOutOneBufferAtMost) {
    MemoryInput inner({1, 2, 3, 4, 5, 6});
    stream::BufferedInput input(&inner, 4);
    std::uint8_t buffer[5] = {};
    EXPECT_EQ(input.read(), 1);
    // Five bytes are asked for and five are left, yet only 4 come, the capacity. A short count is
    // therefore not the end of the data; callers must go on until they get 0.
    EXPECT_EQ(input.read(buffer, 5), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{2, 3, 4, 5}));
    // The position counts bytes handed out, 1 + 4, and not how far the inner input has been read.
    EXPECT_EQ(input.tell(), 5u);
    EXPECT_EQ(input.read(), 6);
    EXPECT_EQ(input.read(), -1);
}

TEST(BufferedInput, LargeReadOnAnEmptyBufferGoesStraightThrough) {
    MemoryInput inner(countingBytes(100));
    stream::BufferedInput input(&inner, 8);
    std::uint8_t buffer[20];
    EXPECT_EQ(input.read(buffer, 20), 20u);
    // A request of 20 against a buffer of 8 reaches the inner input undivided, so no byte is
    // copied twice.
    EXPECT_EQ(inner.lastRequest, 20u);
    EXPECT_EQ(input.tell(), 20u);
    // The direct read must move the position on for buffered reads as well: the next byte is the
    // one at index 20, neither repeated nor skipped.
    EXPECT_EQ(input.read(), countingBytes(100)[20]);
}

TEST(BufferedInput, ResetForgetsThePosition) {
    MemoryInput inner({1, 2, 3});
    stream::BufferedInput input(&inner, 2);
    input.read();
    input.reset();
    EXPECT_EQ(input.tell(), 0u);
    // One byte was handed out, but the fill took two, a whole buffer. The reset sets only the
    // outer position to 0 and does not rewind the inner input, so the two positions no longer
    // correspond.
    EXPECT_EQ(inner.tell(), 2u);
}

TEST(BufferedInput, ReadsEverythingOverAFragmentingInput) {
    const Bytes data = countingBytes(1000);
    // The inner input hands over at most 3 bytes per block read, so the buffer of 64 is seldom
    // filled by one request.
    MemoryInput inner(data, 3);
    stream::BufferedInput input(&inner, 64);
    Bytes got;
    std::uint8_t buffer[50];
    for (int turn = 0;; ++turn) {
        // Every third turn reads a single byte and the others read blocks, so both paths meet
        // buffers in varying states of use. Only -1 or 0 ends the loop; a short block is simply
        // appended.
        if (turn % 3 == 0) {
            std::int32_t byte = input.read();
            if (byte < 0) break;
            got.push_back(static_cast<std::uint8_t>(byte));
        } else {
            std::uint32_t n = input.read(buffer, sizeof buffer);
            if (n == 0) break;
            got.insert(got.end(), buffer, buffer + n);
        }
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(input.tell(), 1000u);
}

TEST(RandomBufferedInput, SeekMakesThePositionAbsolute) {
    const Bytes data = countingBytes(300);
    MemoryInput inner(data);
    stream::RandomBufferedInput input(&inner, 64);
    input.seek(100);
    EXPECT_EQ(input.tell(), 100u);
    EXPECT_EQ(input.read(), data[100]);
    input.seek(5);
    EXPECT_EQ(input.read(), data[5]);
    EXPECT_EQ(input.size(), 300u);
    // Reading byte 5 left the position at 6, so 300 - 6 = 294 bytes can be skipped. The count also
    // shows that asking for the size did not move the position.
    EXPECT_EQ(input.skip(1000), 294u);
}

TEST(RandomBufferedInput, SeekInsideTheBufferReadsNothingAgain) {
    const Bytes data = countingBytes(300);
    MemoryInput inner(data);
    stream::RandomBufferedInput input(&inner, 64);
    input.seek(10);
    // Counted after the seek, because seeking outside the buffer already loads it; from here on
    // the count must stand still while the targets are held.
    const int reads = inner.blockReads;
    input.seek(70);  // the last byte held
    EXPECT_EQ(input.read(), data[70]);
    input.seek(12);  // back, still held
    EXPECT_EQ(input.tell(), 12u);
    EXPECT_EQ(input.read(), data[12]);
    EXPECT_EQ(inner.blockReads, reads);
    input.seek(74);  // just past the buffer
    // A buffer of 64 bytes that holds offset 10 cannot hold 74, as 74 - 10 = 64. The one new block
    // read is made by the seek itself, before any byte is asked for.
    EXPECT_EQ(inner.blockReads, reads + 1);
    EXPECT_EQ(input.read(), data[74]);
    input.seek(9);  // before it
    EXPECT_EQ(input.read(), data[9]);
}

TEST(RandomBufferedInput, SeekAfterALargeReadFindsTheRightBytes) {
    const Bytes data = countingBytes(500);
    MemoryInput inner(data);
    stream::RandomBufferedInput input(&inner, 64);
    input.seek(0);
    std::uint8_t skipped[64], large[200];
    input.read(skipped, 64);                 // empties the buffer
    EXPECT_EQ(input.read(large, 200), 200u);  // straight from the inner input
    input.seek(210);                         // read, but never buffered
    // The inner input now stands at 264. Were the held range worked out from that as 200 to 263,
    // offset 210 would seem to be held and slot 10 of the old buffer would answer with 71 instead
    // of 191.
    EXPECT_EQ(input.read(), data[210]);
    input.seek(30);
    EXPECT_EQ(input.read(), data[30]);
    input.seek(264);
    EXPECT_EQ(input.tell(), 264u);
    // Offset 264 is where the large read stopped, so this seek returns to the first byte that had
    // not been read before the seeks.
    EXPECT_EQ(input.read(), data[264]);
}

TEST(SafeInput, ShortReadsBecomeErrors) {
    // One call on a three-byte input, with the exact failure it must give. Asking for a number of
    // bytes is a promise that they exist, while copying everything promises no number and so
    // cannot come short.
    struct Case {
        const char* name;
        std::function<void(stream::SafeInput&)> run;
        const char* error;  // nullptr: must not throw
    } cases[] = {
        {"read all 3", [](stream::SafeInput& s) { std::uint8_t b[3]; s.read(b, 3); }, nullptr},
        {"read 4", [](stream::SafeInput& s) { std::uint8_t b[4]; s.read(b, 4); },
         "unexpected end of file in stream::SafeInput::read()"},
        {"read 0", [](stream::SafeInput& s) { std::uint8_t b[1]; s.read(b, 0); }, nullptr},
        {"byte past end", [](stream::SafeInput& s) { s.skip(3); s.read(); },
         "unexpected end of file in stream::SafeInput::read()"},
        {"skip 4", [](stream::SafeInput& s) { s.skip(4); },
         "unexpected end of file in stream::SafeInput::skip()"},
        {"copy 4", [](stream::SafeInput& s) { MemoryOutput o; s.copy(o, 4); },
         "unexpected end of file in stream::SafeInput::copy()"},
        {"copy everything", [](stream::SafeInput& s) { MemoryOutput o; s.copy(o, stream::kEverything); },
         nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh input because the calls consume it. With single-byte pieces, even
        // the read of all 3 succeeds only if the safe input keeps asking.
        MemoryInput inner({1, 2, 3}, 1);  // one byte per block read
        stream::SafeInput safe(&inner);
        std::string got = failureOf([&] { c.run(safe); });
        EXPECT_EQ(got, c.error ? std::string("stream: ") + c.error : "no exception") << c.name;
    }
}

TEST(SafeInput, KeepsAskingAFragmentingInputUntilTheRecordIsComplete) {
    MemoryInput inner(countingBytes(40), 3);
    stream::SafeInput safe(&inner);
    std::uint8_t buffer[40];
    // In pieces of 3, 40 bytes take at least 14 inner reads, 13 full ones and one byte more;
    // returning after the first would give a broken record.
    EXPECT_EQ(safe.read(buffer, 40), 40u);
    EXPECT_EQ(Bytes(buffer, buffer + 40), countingBytes(40));
}

TEST(BufferedOutput, CollectsBytesAndWritesInBlocks) {
    MemoryOutput inner;
    inner.bytes = {9};  // the inner output is already at position 1
    stream::BufferedOutput output(&inner, 4);
    output.write(1);
    output.write(2);
    output.write(3);
    EXPECT_EQ(inner.bytes.size(), 1u);
    // The position adds the 3 waiting bytes to the 1 the inner output already had, so it is right
    // before anything is written.
    EXPECT_EQ(output.tell(), 4u);
    output.write(4);
    // A full buffer is not written at once; it waits for the next byte that does not fit, here the
    // fifth, and then goes out as one block of 4.
    EXPECT_EQ(inner.blockWrites, 0);
    output.write(5);
    EXPECT_EQ(inner.bytes, (Bytes{9, 1, 2, 3, 4}));
    const std::uint8_t block[] = {6, 7, 8, 9};
    // Byte 5 is still waiting and must go out ahead of this block. The block is as large as the
    // buffer, so it follows directly instead of waiting.
    output.write(block, 4);
    EXPECT_EQ(inner.bytes, (Bytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(output.tell(), 10u);
}

TEST(BufferedOutput, SmallBlocksShareTheBuffer) {
    MemoryOutput inner;
    stream::BufferedOutput output(&inner, 4);
    const std::uint8_t ab[] = {1, 2};
    output.write(ab, 2);
    output.write(ab, 2);
    EXPECT_TRUE(inner.bytes.empty());
    // Four bytes already wait, so these two do not fit: the four are written and the two, smaller
    // than the buffer, take their place.
    output.write(ab, 2);
    EXPECT_EQ(inner.bytes, (Bytes{1, 2, 1, 2}));
    output.flush();
    EXPECT_EQ(inner.bytes, (Bytes{1, 2, 1, 2, 1, 2}));
    // A count of one shows that the earlier write of a full buffer did not flush the inner output.
    EXPECT_EQ(inner.flushes, 1);
}

TEST(BufferedOutput, ResetDropsAndFlushOfNothingStillFlushes) {
    MemoryOutput inner;
    stream::BufferedOutput output(&inner, 8);
    output.write(1);
    output.reset();
    EXPECT_EQ(output.tell(), 0u);
    // The byte dropped by the reset must not reappear here, yet the flush is still passed on,
    // since the inner output may hold bytes of its own.
    output.flush();
    EXPECT_TRUE(inner.bytes.empty());
    EXPECT_EQ(inner.flushes, 1);
}

TEST(BufferedOutput, DestructorWritesWhatWaits) {
    MemoryOutput inner;
    {
        // The inner scope ends the output's life before the check, while the inner output is still
        // alive to take the bytes. Three bytes do not fill a buffer of 8, so only the destructor
        // can have written them.
        stream::BufferedOutput output(&inner, 8);
        output.fill(3, 0xAA);
    }
    EXPECT_EQ(inner.bytes, (Bytes{0xAA, 0xAA, 0xAA}));
}

}  // namespace
