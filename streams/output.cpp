/*
 * These defaults for block writes, fills, copies and growth all end in the one-byte write, so a
 * derived class's override sees each byte.
 */
#include "streams/output.h"

#include "engine/exceptions.h"
#include "streams/input.h"

namespace stream {

void Output::write(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr) return;
    for (std::uint32_t i = 0; i < length; ++i) write(data[i]);
}

void Output::fill(std::uint64_t count, std::uint8_t value) {
    for (std::uint64_t i = 0; i < count; ++i) write(value);
}

std::uint64_t Output::copy(Input& source, std::uint64_t count) {
    // An untold size leaves count at kEverything, so the source's -1 ends the loop.
    if (count == kEverything) count = source.size();
    std::uint64_t moved = 0;
    while (count != 0) {
        std::int32_t byte = source.read();
        if (byte < 0) break;
        write(static_cast<std::uint8_t>(byte));
        --count;
        ++moved;
    }
    flush();
    return moved;
}

void Output::resize(std::uint64_t newSize) {
    std::uint64_t current = size();
    if (newSize > current) {
        // Growing from 10 to 16 writes six zeros; an equal size does nothing.
        fill(newSize - current, 0);
    } else if (newSize < current) {
        throw Exception("default stream::Output::resize() does not truncate its stream", "stream");
    }
}

}  // namespace stream
