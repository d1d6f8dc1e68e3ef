#include "streams/buffered_input.h"

#include <algorithm>
#include <cstring>

#include "engine/exceptions.h"

namespace stream {

namespace {

std::uint32_t checkedCapacity(std::uint32_t capacity) {
    if (capacity == 0) throw Exception("zero buffer size in stream::BufferedInput", "stream");
    return capacity;
}

}  // namespace

BufferedInput::BufferedInput(Input* inner, std::uint32_t capacity)
    : FilterInput(inner),
      buffer_(new std::uint8_t[checkedCapacity(capacity)]),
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

std::uint64_t BufferedInput::skip(std::uint64_t count) {
    std::uint64_t passed = 0;
    while (passed < count && read() >= 0) ++passed;
    return passed;
}

}  // namespace stream
