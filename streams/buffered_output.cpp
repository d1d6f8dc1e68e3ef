#include "streams/buffered_output.h"

#include <cstring>

#include "streams/buffer_capacity.h"

namespace stream {

BufferedOutput::BufferedOutput(Output* inner, std::uint32_t capacity)
    : FilterOutput(inner),
      buffer_(new std::uint8_t[checkedCapacity(capacity, "stream::BufferedOutput")]),
      capacity_(capacity),
      position_(inner->tell()) {}

BufferedOutput::~BufferedOutput() {
    try {
        flush();
    } catch (...) {
        // Nothing can report it here; callers that care flush first.
    }
}

void BufferedOutput::reset() {
    fill_ = 0;
    position_ = FilterOutput::tell();
}

void BufferedOutput::writeOut() {
    if (fill_ == 0) return;
    // Empty the buffer before writing, so that a failing inner write is not
    // repeated by the destructor's flush.
    std::uint32_t waiting = fill_;
    fill_ = 0;
    FilterOutput::write(buffer_.get(), waiting);
}

void BufferedOutput::write(const std::uint8_t* data, std::uint32_t length) {
    if (length >= capacity_) {
        // A whole buffer or more goes straight through, after what waits.
        writeOut();
        FilterOutput::write(data, length);
    } else {
        if (length > capacity_ - fill_) writeOut();
        if (length != 0) std::memcpy(buffer_.get() + fill_, data, length);
        fill_ += length;
    }
    position_ += length;
}

// The filter base would pass the fill to the inner output, ahead of what
// the buffer holds; the plain output's fill writes through this buffer.
void BufferedOutput::fill(std::uint64_t count, std::uint8_t value) { Output::fill(count, value); }

void BufferedOutput::flush() {
    writeOut();
    FilterOutput::flush();
}

}  // namespace stream
