// stream::RandomFilterInput: a filter over a random-access input that passes
// every operation, seeking included, to the inner input.
#pragma once

#include "streams/filter_input.h"
#include "streams/random_input.h"

namespace stream {

class RandomFilterInput : public FilterInput, public RandomInput {
public:
    explicit RandomFilterInput(RandomInput* inner) : FilterInput(inner), random_(inner) {}

    void seek(std::uint64_t position) override { random_->seek(position); }
    std::uint64_t size() override { return FilterInput::size(); }

protected:
    RandomInput* randomInner() { return random_; }

private:
    RandomInput* random_;  // the inner input, as random-access
};

}  // namespace stream
