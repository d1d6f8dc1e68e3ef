#include "streams/limited_input.h"

#include <algorithm>

namespace stream {

std::uint32_t LimitedInput::read(std::uint8_t* buffer, std::uint32_t length) {
    std::uint64_t n = std::min<std::uint64_t>(length, limit_ - handedOut_);
    if (n == 0) return 0;
    // The limit counts what was asked for, not what came: the inner input
    // only falls short at its own end.
    handedOut_ += n;
    return FilterInput::read(buffer, static_cast<std::uint32_t>(n));
}

std::int32_t LimitedInput::read() {
    if (handedOut_ >= limit_) return -1;
    ++handedOut_;
    return FilterInput::read();
}

}  // namespace stream
