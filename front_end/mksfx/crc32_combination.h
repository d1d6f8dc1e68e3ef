// The CRC-32 of two blocks put end to end, from the CRC-32 of each and the
// second's length, without their bytes: how a pieced entry's CRC-32 is had
// from its pieces', each computed by the worker that read it.
#pragma once

#include <cstdint>

namespace sfx {

// Both CRC-32s as Zip stores them (the register's complement).
std::uint32_t combinedCrc32(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

}  // namespace sfx
