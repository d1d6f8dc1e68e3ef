// algorithm::TickSource: the system's millisecond tick count as a source of
// seeds.  It wraps at 32 bits (about every 49.7 days).
#pragma once

#include <cstdint>

namespace algorithm {

class TickSource {
public:
    // The clock counts this many ticks per second.
    static constexpr std::uint32_t kResolution = 1000;

    virtual ~TickSource() = default;

    // The tick count with all but its low bits bits cleared (1 to 32).
    virtual std::uint32_t next(int bits);
    // The tick count itself.
    virtual std::uint32_t raw();
};

}  // namespace algorithm
