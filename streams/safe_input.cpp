#include "streams/safe_input.h"

#include "engine/exceptions.h"

namespace stream {

namespace {

[[noreturn]] void unexpectedEnd(const char* operation) {
    throw Exception(std::string("unexpected end of file in stream::SafeInput::") + operation + "()",
                    "stream");
}

}  // namespace

std::uint32_t SafeInput::read(std::uint8_t* buffer, std::uint32_t length) {
    // The inner input may hand out less than asked before its end (a
    // buffered input gives one buffer's worth at a time), so keep asking
    // until the record is complete or the input has ended.
    std::uint32_t stored = 0;
    while (stored < length) {
        std::uint32_t got = FilterInput::read(buffer + stored, length - stored);
        if (got == 0) unexpectedEnd("read");
        stored += got;
    }
    return stored;
}

std::int32_t SafeInput::read() {
    std::int32_t byte = FilterInput::read();
    if (byte < 0) unexpectedEnd("read");
    return byte;
}

std::uint64_t SafeInput::skip(std::uint64_t count) {
    std::uint64_t passed = FilterInput::skip(count);
    if (passed < count) unexpectedEnd("skip");
    return passed;
}

std::uint64_t SafeInput::copy(Output& target, std::uint64_t count) {
    std::uint64_t moved = FilterInput::copy(target, count);
    if (count != kEverything && moved < count) unexpectedEnd("copy");
    return moved;
}

}  // namespace stream
