// The streams a decompressor benchmark runs between: an input over memory
// whose block read is one copy, like the buffered archive input the Zip
// reader hands a decoder, and an output that only counts.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "streams/input.h"
#include "streams/output.h"

namespace bench {

using Bytes = std::vector<std::uint8_t>;

class MemoryInput : public stream::Input {
public:
    explicit MemoryInput(const Bytes& bytes) : bytes_(bytes) {}
    using stream::Input::read;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        std::size_t n = std::min<std::size_t>(length, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }
    std::int32_t read() override { return position_ < bytes_.size() ? bytes_[position_++] : -1; }
    std::uint64_t tell() override { return position_; }

private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
};

// Touches the last byte of each write, so that the writes are not
// optimised away.
class CountingOutput : public stream::Output {
public:
    using stream::Output::write;
    void write(const std::uint8_t* data, std::uint32_t length) override {
        count_ += length;
        if (length != 0) benchmark::DoNotOptimize(data[length - 1]);
    }
    void write(std::uint8_t) override { ++count_; }
    std::uint64_t tell() override { return count_; }

private:
    std::uint64_t count_ = 0;
};

}  // namespace bench
