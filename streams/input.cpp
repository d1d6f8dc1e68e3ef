#include "streams/input.h"

#include "streams/output.h"

namespace stream {

std::uint32_t Input::read(std::uint8_t* buffer, std::uint32_t length) {
    std::uint32_t stored = 0;
    while (stored < length) {
        std::int32_t byte = read();
        if (byte < 0) break;
        buffer[stored++] = static_cast<std::uint8_t>(byte);
    }
    return stored;
}

std::uint64_t Input::skip(std::uint64_t count) {
    std::uint64_t passed = 0;
    while (passed < count && read() >= 0) ++passed;
    return passed;
}

std::uint64_t Input::copy(Output& target, std::uint64_t count) {
    // With an untold size the difference is still huge, so the copy simply
    // runs to the end of the input.
    if (count == kEverything) count = size() - tell();
    std::uint64_t moved = 0;
    while (count != 0) {
        std::int32_t byte = read();
        if (byte < 0) break;
        target.write(static_cast<std::uint8_t>(byte));
        --count;
        ++moved;
    }
    target.flush();
    return moved;
}

}  // namespace stream
