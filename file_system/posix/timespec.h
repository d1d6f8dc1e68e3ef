// File times as POSIX timespecs, for the calls that set them.
#pragma once

#include <cstdint>
#include <ctime>

namespace io::platform::posix {

// A file time (100 ns since 1601, UTC) as seconds and nanoseconds since 1970.
struct timespec toTimespec(std::uint64_t time);
// And back; 0 for a moment before 1601.
std::uint64_t toFileTime(const struct timespec& time);

}  // namespace io::platform::posix
