#include "streams/random_buffered_input.h"

namespace stream {

void RandomBufferedInput::seek(std::uint64_t position) {
    buffered_.restartAt(position);
    randomInner()->seek(position);
    buffered_.refill();
}

}  // namespace stream
