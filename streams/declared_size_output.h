// stream::DeclaredSizeOutput: lets through at most the size an entry (or a
// piece of one) declares and fails at the first write that would pass it,
// so that data that lies about its size can neither pass it nor fill
// memory.  Filling, copying and growing go through this filter's own
// writes.
#pragma once

#include <cstdint>

#include "engine/exceptions.h"
#include "streams/filter_output.h"

namespace stream {

class DeclaredSizeOutput : public FilterOutput {
public:
    // The failure of data whose size is not the one declared.
    [[noreturn]] static void mismatch() {
        throw vellox5::exception::BadData("size mismatch in zip reader; data is invalid");
    }

    DeclaredSizeOutput(Output* inner, std::uint64_t declared) : FilterOutput(inner), left_(declared) {}

    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (data == nullptr || length == 0) return;
        if (length > left_) mismatch();
        left_ -= length;
        FilterOutput::write(data, length);
    }
    void write(std::uint8_t byte) override {
        if (left_ == 0) mismatch();
        --left_;
        FilterOutput::write(byte);
    }
    void fill(std::uint64_t count, std::uint8_t value) override { Output::fill(count, value); }
    std::uint64_t copy(Input& source, std::uint64_t count) override { return Output::copy(source, count); }
    void resize(std::uint64_t newSize) override { Output::resize(newSize); }

    std::uint64_t left() const { return left_; }

private:
    std::uint64_t left_;  // bytes that may still come
};

}  // namespace stream
