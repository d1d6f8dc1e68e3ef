#include "streams/limited_input.h"

#include <algorithm>

namespace stream {

std::uint32_t LimitedInput::read(std::uint8_t* buffer, std::uint32_t length) {
    std::uint64_t n = std::min<std::uint64_t>(length, limit_ - handedOut_);
    if (n == 0) return 0;
    // Count what came, not what was asked for: a buffered inner input hands
    // out less at its buffer's edge, long before its end, and the rest must
    // stay within reach of the next read.
    std::uint32_t got = FilterInput::read(buffer, static_cast<std::uint32_t>(n));
    handedOut_ += got;
    return got;
}

std::int32_t LimitedInput::read() {
    if (handedOut_ >= limit_) return -1;
    ++handedOut_;
    return FilterInput::read();
}

}  // namespace stream
