// algorithm::Algorithm: the root of the in-place data algorithms (the
// ciphers).  Every operation does nothing by default.
#pragma once

#include <cstdint>

namespace algorithm {

class Algorithm {
public:
    virtual ~Algorithm() = default;

    // Returns the algorithm to its starting state.
    virtual void reset() {}
    // Works on length bytes of data in place.
    virtual void process(std::uint8_t* data, std::uint32_t length) {
        (void)data;
        (void)length;
    }
    // Ends the work on the current data.
    virtual void finish() {}
};

}  // namespace algorithm
