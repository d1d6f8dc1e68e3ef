// morva5::FlightBudget: the bound on what a hand-over between threads
// holds at once, by number and by bytes; the worker pool and the file
// writer keep one each, under their own lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morva5 {

class FlightBudget {
public:
    FlightBudget(std::uint64_t bytes, std::size_t count) : bytes_(bytes), count_(count) {}

    // Whether a piece of this size may be taken now: one piece always may,
    // however large, so that nothing waits for ever.
    bool fits(std::uint64_t size) const {
        return countInFlight_ == 0 ||
               (countInFlight_ < count_ && bytesInFlight_ <= bytes_ && size <= bytes_ - bytesInFlight_);
    }
    // Whether at most half of each budget is in flight.
    bool halfFree() const { return countInFlight_ <= count_ / 2 && bytesInFlight_ <= bytes_ / 2; }
    void take(std::uint64_t size) {
        bytesInFlight_ += size;
        ++countInFlight_;
    }
    void release(std::uint64_t size) {
        bytesInFlight_ -= size;
        --countInFlight_;
    }

private:
    const std::uint64_t bytes_;
    const std::size_t count_;
    std::uint64_t bytesInFlight_ = 0;  // sizes of the pieces taken and not released
    std::size_t countInFlight_ = 0;    // their number
};

}  // namespace morva5
