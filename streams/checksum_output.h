// stream::ChecksumOutput: passes every byte on to its inner output and
// feeds the same bytes, after they were written, to a checksum.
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

private:
    algorithm::Checksum* checksum_;  // fed with what the inner output accepted; not owned
};

}  // namespace stream
