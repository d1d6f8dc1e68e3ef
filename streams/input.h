// stream::Input: a source of bytes.
//
// The defaults move one byte per virtual call; every input on a busy path
// overrides the block read.  The end of the input is not an error here: the
// one-byte read returns -1 and the block read a short count.
#pragma once

#include <cstdint>

namespace stream {

class Output;

// The count for "everything that remains", and the size of an input whose
// size cannot be told.
inline constexpr std::uint64_t kEverything = ~std::uint64_t{0};

class Input {
public:
    virtual ~Input() = default;

    // Buffering inputs discard their buffered state.
    virtual void reset() {}
    virtual void reserved1() {}
    // Stores up to length bytes; fewer only at the end of the input.
    virtual std::uint32_t read(std::uint8_t* buffer, std::uint32_t length);
    // The next byte (0..255), or -1 at the end of the input.
    virtual std::int32_t read() = 0;
    // Passes over up to count bytes; returns how many were passed.
    virtual std::uint64_t skip(std::uint64_t count);
    // Moves up to count bytes (kEverything: all that remain) to target,
    // then flushes target; returns how many were moved.
    virtual std::uint64_t copy(Output& target, std::uint64_t count);
    virtual std::uint64_t tell() = 0;
    virtual std::uint64_t size() { return kEverything; }
    virtual void close() {}
};

}  // namespace stream
