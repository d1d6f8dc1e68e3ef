// stream::ChecksumOutput: passes every byte on to its inner output and
// feeds the same bytes, after they were written, to a checksum.
//
// Filling, copying and growing go through this filter's own writes too, so
// that the checksum always covers exactly what the inner output received.
#pragma once

#include "streams/checksum.h"
#include "streams/filter_output.h"

namespace stream {

class ChecksumOutput : public FilterOutput {
public:
    // The checksum is borrowed and must outlive the filter.
    ChecksumOutput(Output* inner, algorithm::Checksum* checksum)
        : FilterOutput(inner), checksum_(checksum) {}

    void write(const std::uint8_t* data, std::uint32_t length) override {
        FilterOutput::write(data, length);
        if (data != nullptr && length != 0) checksum_->update(data, length);
    }
    void write(std::uint8_t byte) override {
        FilterOutput::write(byte);
        checksum_->update(byte);
    }
    void fill(std::uint64_t count, std::uint8_t value) override { Output::fill(count, value); }
    std::uint64_t copy(Input& source, std::uint64_t count) override {
        return Output::copy(source, count);
    }
    void resize(std::uint64_t newSize) override { Output::resize(newSize); }

private:
    algorithm::Checksum* checksum_;  // fed with what the inner output accepted; not owned
};

}  // namespace stream
