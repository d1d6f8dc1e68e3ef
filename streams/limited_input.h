// stream::LimitedInput: hands out at most a fixed number of bytes of its
// inner input, so that a decoder cannot read past its entry's data.
#pragma once

#include "streams/filter_input.h"

namespace stream {

class LimitedInput : public FilterInput {
public:
    LimitedInput(Input* inner, std::uint64_t limit) : FilterInput(inner), limit_(limit) {}

    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override;
    std::uint64_t size() override { return limit_; }
    // Bytes it may still hand out.
    std::uint64_t remaining() const { return limit_ - handedOut_; }

private:
    std::uint64_t limit_;         // bytes this input may hand out in all
    std::uint64_t handedOut_ = 0; // bytes handed out so far
};

}  // namespace stream
