#include "streams/limited_input.h"

#include <gtest/gtest.h>

#include "support/memory_streams.h"

namespace {

TEST(LimitedInput, LimitZeroEndsAtOnce) {
    test::MemoryInput inner({1, 2, 3});
    stream::LimitedInput limited(&inner, 0);
    std::uint8_t buffer[4];
    EXPECT_EQ(limited.read(), -1);
    EXPECT_EQ(limited.read(buffer, 4), 0u);
    EXPECT_EQ(inner.tell(), 0u);
}

TEST(LimitedInput, AsksForAtMostTheLimit) {
    test::MemoryInput inner({1, 2, 3});
    stream::LimitedInput limited(&inner, 5);
    std::uint8_t buffer[10];
    EXPECT_EQ(limited.read(buffer, 10), 3u);
    EXPECT_EQ(inner.lastRequest, 5u);
    EXPECT_EQ(limited.size(), 5u);
}

TEST(LimitedInput, ShortInnerReadsLoseNothing) {
    // An inner input that hands out two bytes per block read, as a buffered
    // input does at its buffer's edge.
    test::MemoryInput inner({1, 2, 3, 4, 5, 6, 7}, 2);
    stream::LimitedInput limited(&inner, 5);
    std::uint8_t buffer[8];
    test::Bytes got;
    for (std::uint32_t n; (n = limited.read(buffer, 8)) != 0;) got.insert(got.end(), buffer, buffer + n);
    EXPECT_EQ(got, (test::Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(limited.read(), -1);
}

}  // namespace
