// stream::Transform: the base of every decompressor.  A transform turns an
// input into an output either completely (full stream processing) or for a
// given amount (partial stream processing); each implements the form that
// suits its data, and the result is the number of bytes written.
#pragma once

#include <cstdint>

namespace stream {

class Input;
class Output;

class Transform {
public:
    virtual ~Transform() = default;

    virtual void reset() {}
    virtual void finish() {}
    // Partial processing; what count means depends on the transform.
    virtual std::uint64_t process(Input& input, Output& output, std::uint64_t count);
    // Full processing: until the input or the coded data ends.
    virtual std::uint64_t process(Input& input, Output& output);
};

}  // namespace stream
