#include "streams/buffered_input.h"

#include <algorithm>
#include <cstring>

#include "streams/buffer_capacity.h"

namespace stream {

BufferedInput::BufferedInput(Input* inner, std::uint32_t capacity)
    : FilterInput(inner),
      buffer_(new std::uint8_t[checkedCapacity(capacity, "stream::BufferedInput")]),
      capacity_(capacity) {}

void BufferedInput::reset() {
    fill_ = index_ = 0;
    base_ = 0;
}

bool BufferedInput::refill() {
    std::uint32_t kept = fill_ - index_;
    std::memmove(buffer_.get(), buffer_.get() + index_, kept);
    base_ += index_;
    fill_ = kept;
    index_ = 0;
    fill_ += FilterInput::read(buffer_.get() + fill_, capacity_ - fill_);
    return index_ < fill_;
}

void BufferedInput::restartAt(std::uint64_t position) {
    fill_ = index_ = 0;
    base_ = position;
}

bool BufferedInput::moveWithin(std::uint64_t position) {
    if (position < base_ || position >= base_ + fill_) return false;
    index_ = static_cast<std::uint32_t>(position - base_);
    return true;
}

std::uint32_t BufferedInput::read(std::uint8_t* buffer, std::uint32_t length) {
    std::uint32_t available = fill_ - index_;
    if (available == 0 && length >= capacity_) {
        // A request of a whole buffer or more bypasses the buffer: no copy.
        // The buffer is left empty at the new position, so that what it
        // held before is never taken for the bytes that follow.
        std::uint32_t got = FilterInput::read(buffer, length);
        base_ += index_ + got;
        fill_ = index_ = 0;
        return got;
    }
    if (available < length) {
        refill();
        available = fill_ - index_;
        if (available == 0) return 0;
    }
    // Never more than one buffer's worth: callers that need all loop.
    std::uint32_t n = std::min(available, length);
    std::memcpy(buffer, buffer_.get() + index_, n);
    index_ += n;
    return n;
}

// The filter base would pass the skip to the inner input, past what the
// buffer holds; the plain input's skip reads through this buffer.
std::uint64_t BufferedInput::skip(std::uint64_t count) { return Input::skip(count); }

}  // namespace stream
