// The two clocks of file times: 100 ns ticks since 1601-01-01 UTC (the
// system's file time) and seconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

namespace io {

inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01 (0x2B6109100).
inline constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600;
// 1970-01-01 00:00:00 UTC as a file time (0x019DB1DED53E8000).
inline constexpr std::uint64_t kFileTimeOf1970 = kSecondsFrom1601To1970 * kFileTimeTicksPerSecond;

inline constexpr std::uint64_t secondsToFileTime(std::uint32_t seconds) {
    return (seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond;
}

// Rounded down; cut to 32 bits like every seconds value of this interface.
inline constexpr std::uint32_t fileTimeToSeconds(std::uint64_t fileTime) {
    return static_cast<std::uint32_t>((fileTime - kFileTimeOf1970) / kFileTimeTicksPerSecond);
}

}  // namespace io
