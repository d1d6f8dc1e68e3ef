// stream::BufferedInput: reads its inner input in large blocks and hands the
// bytes out from memory, so that byte-wise readers (record parsers, bit
// readers) cost one operating-system call per buffer, not per byte.
#pragma once

#include <memory>

#include "streams/filter_input.h"

namespace stream {

class BufferedInput : public FilterInput {
public:
    BufferedInput(Input* inner, std::uint32_t capacity);

    void reset() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override {
        if (index_ < fill_ || refill()) return buffer_[index_++];
        return -1;
    }
    std::uint64_t skip(std::uint64_t count) override;
    std::uint64_t copy(Output& target, std::uint64_t count) override {
        return Input::copy(target, count);
    }
    std::uint64_t tell() override { return base_ + index_; }

    // Forgets the buffer and continues at position, where the inner input
    // has just been placed.
    void restartAt(std::uint64_t position);
    // Continues at position when it lies among the buffered bytes (the
    // inner input stays where it is); false otherwise.
    bool moveWithin(std::uint64_t position);
    // Keeps the unread bytes, then asks the inner input once for the rest of
    // the buffer; a short answer is not retried.  True if bytes are at hand.
    bool refill();

private:
    std::unique_ptr<std::uint8_t[]> buffer_;  // bytes read ahead from the inner input
    std::uint32_t capacity_;  // size of buffer_, never 0
    std::uint32_t fill_ = 0;  // number of valid bytes in buffer_
    std::uint32_t index_ = 0; // offset in buffer_ of the next byte to hand out
    std::uint64_t base_ = 0;  // input position of buffer_[0]
};

}  // namespace stream
