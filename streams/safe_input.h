// stream::SafeInput: turns an early end of the input into an exception, so
// that a truncated archive fails with a clear message instead of yielding
// short records.
#pragma once

#include "streams/filter_input.h"

namespace stream {

class SafeInput : public FilterInput {
public:
    explicit SafeInput(Input* inner) : FilterInput(inner) {}

    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override;
    std::uint64_t skip(std::uint64_t count) override;
    std::uint64_t copy(Output& target, std::uint64_t count) override;
};

}  // namespace stream
