// stream::FilterOutput: wraps an inner output and passes every operation on.
//
// The filter does not own its inner output.  A concrete filter overrides only
// what it changes.
#pragma once

#include "streams/output.h"

namespace stream {

class FilterOutput : public virtual Output {
public:
    explicit FilterOutput(Output* inner) : inner_(inner) {}

    void reset() override { inner_->reset(); }
    void reserved1() override { inner_->reserved1(); }
    void write(const std::uint8_t* data, std::uint32_t length) override {
        inner_->write(data, length);
    }
    void write(std::uint8_t byte) override { inner_->write(byte); }
    void fill(std::uint64_t count, std::uint8_t value) override { inner_->fill(count, value); }
    std::uint64_t copy(Input& source, std::uint64_t count) override {
        return inner_->copy(source, count);
    }
    std::uint64_t tell() override { return inner_->tell(); }
    std::uint64_t size() override { return inner_->size(); }
    void resize(std::uint64_t newSize) override { inner_->resize(newSize); }
    void flush() override { inner_->flush(); }
    void close() override { inner_->close(); }

    virtual void setInner(Output* inner) { inner_ = inner; }
    virtual Output* inner() { return inner_; }

private:
    Output* inner_;
};

}  // namespace stream
