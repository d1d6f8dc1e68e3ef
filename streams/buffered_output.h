// stream::BufferedOutput: collects written bytes and writes them to its
// inner output in large blocks.  The destructor flushes and swallows a
// failure, so callers that must know whether all data arrived call flush()
// themselves first.
#pragma once

#include <memory>

#include "streams/filter_output.h"

namespace stream {

class BufferedOutput : public FilterOutput {
public:
    BufferedOutput(Output* inner, std::uint32_t capacity);
    ~BufferedOutput() override;

    void reset() override;
    void write(const std::uint8_t* data, std::uint32_t length) override;
    void write(std::uint8_t byte) override {
        if (fill_ >= capacity_) writeOut();
        buffer_[fill_++] = byte;
        ++position_;
    }
    void fill(std::uint64_t count, std::uint8_t value) override;
    std::uint64_t copy(Input& source, std::uint64_t count) override {
        return Output::copy(source, count);
    }
    std::uint64_t tell() override { return position_; }
    std::uint64_t size() override { return Output::size(); }
    void resize(std::uint64_t newSize) override { Output::resize(newSize); }
    void flush() override;

private:
    // One write of the waiting bytes to the inner output.
    void writeOut();

    std::unique_ptr<std::uint8_t[]> buffer_;  // bytes accepted, not yet written to the inner output
    std::uint32_t capacity_;   // size of buffer_, never 0
    std::uint32_t fill_ = 0;   // bytes waiting in buffer_
    std::uint64_t position_;   // inner position at start or last reset, plus bytes accepted since
};

}  // namespace stream
