// The built-in job count of a stub: how many threads may decode at once
// (mksfx --jobs N).  The Windows stub's RT_RCDATA resource JOBS, and a
// field of the Linux stub's settings record:
//
//   offset 0   1 byte   the jobs: 0 one for every processor (the default),
//                       1 the extracting thread alone, N at most N threads
//
// (RCDATA holds 16-bit words: the resource is 2 bytes, the second 0.)
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

inline constexpr char kJobsResource[] = "JOBS";
inline constexpr std::size_t kJobsOffset = 0;
inline constexpr std::uint8_t kJobsForEveryProcessor = 0;

}  // namespace sfx
