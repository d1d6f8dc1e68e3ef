// stream::FilterInput: wraps an inner input and passes every operation on.
//
// The filter does not own its inner input.  A concrete filter overrides only
// what it changes.
#pragma once

#include "streams/input.h"

namespace stream {

class FilterInput : public virtual Input {
public:
    explicit FilterInput(Input* inner) : inner_(inner) {}

    void reset() override { inner_->reset(); }
    void reserved1() override { inner_->reserved1(); }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        return inner_->read(buffer, length);
    }
    std::int32_t read() override { return inner_->read(); }
    std::uint64_t skip(std::uint64_t count) override { return inner_->skip(count); }
    std::uint64_t copy(Output& target, std::uint64_t count) override {
        return inner_->copy(target, count);
    }
    std::uint64_t tell() override { return inner_->tell(); }
    std::uint64_t size() override { return inner_->size(); }
    void close() override { inner_->close(); }

    virtual void setInner(Input* inner) { inner_ = inner; }
    virtual Input* inner() { return inner_; }

private:
    Input* inner_;
};

}  // namespace stream
