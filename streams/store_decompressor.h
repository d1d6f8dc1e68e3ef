// algorithm::StoreDecompressor: the transform of stored entries (Zip
// method 0), a plain copy from input to output in blocks of 64 KiB.
//
// A short read is no error here: copying stops and the result says how
// much was copied; the entry's CRC test rejects a short entry.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/transform.h"

namespace algorithm {

class StoreDecompressor : public stream::Transform {
public:
    static constexpr std::uint32_t kBlock = 65536;

    // Copies until a read returns nothing.
    std::uint64_t process(stream::Input& input, stream::Output& output) override;
    // Copies count bytes (kEverything: all), stopping early at a short read.
    std::uint64_t process(stream::Input& input, stream::Output& output,
                          std::uint64_t count) override;

private:
    std::uint8_t* buffer();

    std::unique_ptr<std::uint8_t[]> buffer_;  // the copy block, made on first use
};

}  // namespace algorithm
