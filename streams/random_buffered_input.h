// stream::RandomBufferedInput: a buffered input over a random-access input
// that keeps seeking possible.  The archive is read through one of these.
#pragma once

#include "streams/buffered_input.h"
#include "streams/random_filter_input.h"

namespace stream {

class RandomBufferedInput : public RandomFilterInput {
public:
    RandomBufferedInput(RandomInput* inner, std::uint32_t capacity)
        : RandomFilterInput(inner), buffered_(inner, capacity) {}

    void reset() override { buffered_.reset(); }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        return buffered_.read(buffer, length);
    }
    std::int32_t read() override { return buffered_.read(); }
    std::uint64_t skip(std::uint64_t count) override { return buffered_.skip(count); }
    std::uint64_t copy(Output& target, std::uint64_t count) override {
        return buffered_.copy(target, count);
    }
    std::uint64_t tell() override { return buffered_.tell(); }
    // Positions the inner input and fills the buffer from there at once,
    // unless the position is already among the buffered bytes.
    void seek(std::uint64_t position) override;

private:
    BufferedInput buffered_;  // the buffer over the same inner input
};

}  // namespace stream
