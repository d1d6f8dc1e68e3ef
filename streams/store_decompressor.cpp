#include "streams/store_decompressor.h"

#include <algorithm>

#include "streams/input.h"
#include "streams/output.h"

namespace algorithm {

std::uint8_t* StoreDecompressor::buffer() {
    if (!buffer_) buffer_.reset(new std::uint8_t[kBlock]);
    return buffer_.get();
}

std::uint64_t StoreDecompressor::process(stream::Input& input, stream::Output& output) {
    std::uint8_t* block = buffer();
    std::uint64_t copied = 0;
    for (;;) {
        const std::uint32_t got = input.read(block, kBlock);
        if (got == 0) break;
        output.write(block, got);
        copied += got;
    }
    output.flush();
    return copied;
}

// Format notes: a stored entry's data is exactly its compressed size long
// and followed by other records, so the copy must never read past count;
// the loop stops after the first read that did not fill a whole block.
// Each read's bytes are written as they came, a zero-length write included.
std::uint64_t StoreDecompressor::process(stream::Input& input, stream::Output& output,
                                         std::uint64_t count) {
    if (count == stream::kEverything) return process(input, output);
    std::uint8_t* block = buffer();
    std::uint64_t copied = 0;
    std::uint32_t got;
    do {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kBlock));
        got = input.read(block, want);
        output.write(block, got);
        copied += got;
        count -= got;
    } while (got == kBlock && count != 0);
    output.flush();
    return copied;
}

}  // namespace algorithm
