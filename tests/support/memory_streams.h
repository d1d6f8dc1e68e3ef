// In-memory streams for tests.
//
// MemoryInput hands out a fixed byte string; with a fragment size it never
// returns more than that many bytes from one block read, as a pipe or a
// buffered stream at its buffer's edge does, so that stream code is also
// tested against short reads.  It can count the calls it gets.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "streams/output.h"
#include "streams/random_input.h"

namespace test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class MemoryInput : public stream::RandomInput {
public:
    explicit MemoryInput(Bytes bytes, std::uint32_t fragment = 0)
        : bytes_(std::move(bytes)), fragment_(fragment) {}

    using stream::Input::read;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        ++blockReads;
        lastRequest = length;
        std::uint64_t left = bytes_.size() - std::min<std::uint64_t>(position_, bytes_.size());
        std::uint64_t n = std::min<std::uint64_t>(length, left);
        if (fragment_ != 0) n = std::min<std::uint64_t>(n, fragment_);
        if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }
    std::int32_t read() override {
        ++byteReads;
        return position_ < bytes_.size() ? bytes_[position_++] : -1;
    }
    std::uint64_t tell() override { return position_; }
    std::uint64_t size() override { return bytes_.size(); }
    void seek(std::uint64_t position) override { position_ = position; }

    int blockReads = 0;
    int byteReads = 0;
    std::uint32_t lastRequest = 0;

private:
    Bytes bytes_;
    std::uint32_t fragment_;  // largest block handed out at once; 0: no limit
    std::uint64_t position_ = 0;
};

class MemoryOutput : public stream::Output {
public:
    using stream::Output::write;
    void write(const std::uint8_t* data, std::uint32_t length) override {
        ++blockWrites;
        if (data != nullptr) bytes.insert(bytes.end(), data, data + length);
    }
    void write(std::uint8_t byte) override { bytes.push_back(byte); }
    std::uint64_t tell() override { return bytes.size(); }
    void flush() override { ++flushes; }

    Bytes bytes;
    int blockWrites = 0;
    int flushes = 0;
};

}  // namespace test
