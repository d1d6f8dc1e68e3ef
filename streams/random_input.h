// stream::RandomInput: an input that can move to any position and must tell
// its size.
#pragma once

#include "streams/input.h"

namespace stream {

class RandomInput : public virtual Input {
public:
    // Moves to an absolute position.
    virtual void seek(std::uint64_t position) = 0;
    std::uint64_t size() override = 0;
};

}  // namespace stream
