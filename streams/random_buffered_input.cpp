#include "streams/random_buffered_input.h"

namespace stream {

void RandomBufferedInput::seek(std::uint64_t position) {
    // The Zip reader seeks to every local header, which usually lies a few
    // bytes behind the previous entry's data: already in the buffer.  Only
    // the inner input's position differs, and nothing reads it but us.
    if (buffered_.moveWithin(position)) return;
    buffered_.restartAt(position);
    randomInner()->seek(position);
    buffered_.refill();
}

}  // namespace stream
