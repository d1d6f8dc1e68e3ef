/*
 * Checks that algorithm::StoreDecompressor passes its input on unchanged, and in which block sizes
 * it does so. With a count, it asks for the smaller of 65536 and what remains, writes what came,
 * and ends at the first read shorter than asked. Without a count, or with kEverything, it goes on
 * until a read brings nothing. Both ways flush the output once at the end, even when no byte was
 * copied.
 */
#include "streams/store_decompressor.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/memory_streams.h"
#include "support/write_log_output.h"

namespace {

using test::Bytes;

// Records the length of every block read it is asked for.
class RequestRecorder : public test::MemoryInput {
public:
    using test::MemoryInput::MemoryInput;
    using test::MemoryInput::read;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        // Logs the length asked for, not the length delivered, so the expected requests stay the
        // same when the input hands out fragments.
        requests.push_back(length);
        return test::MemoryInput::read(buffer, length);
    }
    std::vector<std::uint32_t> requests;
};

Bytes counting(std::size_t n) {
    Bytes bytes(n);
    // The i / 256 term shifts the pattern by one after each 256 bytes: byte 0 is 0 and byte 256 is
    // 1. Without it, data displaced by 256 bytes would compare equal.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    return bytes;
}

struct PartialCase {
    const char* name;
    std::size_t available;  // bytes the input holds
    std::uint32_t fragment; // largest block the input hands out; 0: no limit
    std::uint64_t count;
    std::uint64_t result;
    std::vector<std::uint32_t> requests;
    std::vector<std::uint32_t> writes;
};

class StorePartial : public testing::TestWithParam<PartialCase> {};

TEST_P(StorePartial, CopiesAndStops) {
    const PartialCase& c = GetParam();
    const Bytes data = counting(c.available);
    RequestRecorder input(data, c.fragment);
    test::WriteLogOutput output;
    algorithm::StoreDecompressor store;
    EXPECT_EQ(store.process(input, output, c.count), c.result);
    EXPECT_EQ(input.requests, c.requests);
    EXPECT_EQ(output.writes, c.writes);
    EXPECT_EQ(output.bytes, Bytes(data.begin(), data.begin() + c.result));
    EXPECT_EQ(output.flushes, 1);
}

// A counted copy reads and writes before it tests for the end, so "countZero" shows one request
// and one write of 0. In "endAtBlockBoundary" the first block comes in full, so 100000 - 65536 =
// 34464 is asked for next, and the empty answer is written as 0. The full copy behaves
// differently: its third request brings nothing and leaves no write.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorePartial,
    testing::Values(
        PartialCase{"countZero", 100, 0, 0, 0, {0}, {0}},
        PartialCase{"small", 100, 0, 10, 10, {10}, {10}},
        PartialCase{"exactBlock", 65536, 0, 65536, 65536, {65536}, {65536}},
        PartialCase{"blockAndOne", 70000, 0, 65537, 65537, {65536, 1}, {65536, 1}},
        PartialCase{"shortInputStops", 5, 0, 10, 5, {10}, {5}},
        PartialCase{"endAtBlockBoundary", 65536, 0, 100000, 65536, {65536, 34464}, {65536, 0}},
        // A short read ends the copy even when more would come.
        PartialCase{"fragmentedInputStopsEarly", 100, 7, 100, 7, {100}, {7}},
        PartialCase{"everythingMeansFull", 70000, 0, stream::kEverything, 70000,
                    {65536, 65536, 65536}, {65536, 4464}}),
    [](const testing::TestParamInfo<PartialCase>& info) { return info.param.name; });

TEST(StoreDecompressor, FullProcessingCopiesUntilNothingComes) {
    const Bytes data = counting(200000);
    test::MemoryInput input(data, 1000);  // short reads do not end a full copy
    test::MemoryOutput output;
    algorithm::StoreDecompressor store;
    // At 1000 bytes a read this takes 200 reads with data; a counted copy would have stopped after
    // the first.
    EXPECT_EQ(store.process(input, output), 200000u);
    EXPECT_EQ(output.bytes, data);
    EXPECT_EQ(output.flushes, 1);
}

TEST(StoreDecompressor, FullProcessingOfEmptyInput) {
    test::MemoryInput input({});
    test::MemoryOutput output;
    algorithm::StoreDecompressor store;
    EXPECT_EQ(store.process(input, output), 0u);
    EXPECT_TRUE(output.bytes.empty());
    EXPECT_EQ(output.flushes, 1);
}

}  // namespace
