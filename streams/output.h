// stream::Output: a sink of bytes.
//
// The defaults move one byte per virtual call; every output on a busy path
// overrides the block write.
#pragma once

#include <cstdint>

namespace stream {

class Input;

class Output {
public:
    virtual ~Output() = default;

    // Buffering outputs drop their buffer and take their position from the
    // inner stream.
    virtual void reset() {}
    virtual void reserved1() {}
    // Writes length bytes in order; a null data pointer writes nothing.
    virtual void write(const std::uint8_t* data, std::uint32_t length);
    virtual void write(std::uint8_t byte) = 0;
    virtual void fill(std::uint64_t count, std::uint8_t value);
    // Moves up to count bytes (kEverything: the source's size) from source,
    // then flushes this output; returns how many were moved.
    virtual std::uint64_t copy(Input& source, std::uint64_t count);
    // The number of bytes written so far.
    virtual std::uint64_t tell() = 0;
    virtual std::uint64_t size() { return tell(); }
    // Grows the output with zero bytes; shrinking is refused.
    virtual void resize(std::uint64_t newSize);
    virtual void flush() {}
    virtual void close() {}
};

}  // namespace stream
