/*
 * Hands out the platform's tick count, whole or masked.
 */
#include "zip/tick_source.h"

#include <cassert>

#include "file_system/platform.h"

namespace algorithm {

std::uint32_t TickSource::next(int bits) {
    assert(bits >= 1 && bits <= 32);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    std::uint32_t mask = bits == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
    return raw() & mask;
}

std::uint32_t TickSource::raw() { return io::platform::tickCount(); }

}  // namespace algorithm
