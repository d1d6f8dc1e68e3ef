/*
 * Checks that an output which passes its bytes on to another output feeds a CRC-32 with exactly
 * the bytes that arrived there. An in-memory output records what came through, and the caller's
 * CRC object, shared with the output by pointer, is read afterwards. Writes, fills, copies and
 * resizing are covered, as well as an inner output that throws.
 */
#include "streams/checksum_output.h"

#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "streams/crc32.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;

TEST(ChecksumOutput, ChecksumCoversExactlyWhatPassedThrough) {
    test::MemoryOutput inner;
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    stream::ChecksumOutput output(&inner, &crc);
    const Bytes ab = test::bytesOf("ab");
    output.write(ab.data(), 2);
    output.write(nullptr, 5);  // writes nothing, feeds nothing
    output.write(ab.data(), 0);
    output.write(std::uint8_t{'c'});
    EXPECT_EQ(inner.bytes, test::bytesOf("abc"));
    // The CRC object holds the raw register; the zip value is its complement.
    EXPECT_EQ(~crc.value(), 0x352441C2u);
    EXPECT_EQ(output.tell(), 3u);
    output.flush();
    EXPECT_EQ(inner.flushes, 1);
}

// An inner output that refuses every write.
class FailingOutput : public test::MemoryOutput {
public:
    using test::MemoryOutput::write;
    // Both write forms are overridden, because blocks and single bytes may reach the inner output
    // by separate paths.
    void write(const std::uint8_t*, std::uint32_t) override {
        throw stream::Exception("refused", "stream");
    }
    void write(std::uint8_t) override { throw stream::Exception("refused", "stream"); }
};

TEST(ChecksumOutput, BytesTheInnerOutputRefusedAreNotCounted) {
    FailingOutput inner;
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    stream::ChecksumOutput output(&inner, &crc);
    const Bytes ab = test::bytesOf("ab");
    EXPECT_THROW(output.write(ab.data(), 2), stream::Exception);
    EXPECT_THROW(output.write(std::uint8_t{1}), stream::Exception);
    // An untouched register shows that the inner write comes first and the checksum update only
    // after it succeeds.
    EXPECT_EQ(crc.value(), algorithm::Crc32::kZipInitial);
}

}  // namespace

namespace {

TEST(ChecksumOutput, FillAndCopyAreCheckedToo) {
    test::MemoryOutput inner;
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    stream::ChecksumOutput output(&inner, &crc);
    output.fill(2, 'a');
    test::MemoryInput source(test::bytesOf("bc"));
    EXPECT_EQ(output.copy(source, stream::kEverything), 2u);
    output.resize(6);  // grows with zero bytes
    EXPECT_EQ(inner.bytes, (Bytes{'a', 'a', 'b', 'c', 0, 0}));
    // The expected value is computed from what arrived, so the two zero bytes from growing 4 to 6
    // must be counted too.
    algorithm::Crc32 expected(algorithm::Crc32::kZipInitial);
    expected.update(inner.bytes.data(), static_cast<std::uint32_t>(inner.bytes.size()));
    EXPECT_EQ(crc.value(), expected.value());
}

}  // namespace
