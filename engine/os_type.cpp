#include "engine/os_type.h"

#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace format::data {

std::uint32_t OSType::valueOf(const std::string& text) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
        const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        value = value << 8 | c;
    }
    return value;
}

void OSType::read(stream::Input& input, bool) {
    // A block read may stop short before the end (a buffered input at the
    // edge of its buffer), so the four bytes are gathered until the input
    // has no more.
    std::uint8_t bytes[kSize];
    std::uint32_t got = 0;
    while (got < kSize) {
        const std::uint32_t more = input.read(bytes + got, kSize - got);
        if (more == 0) break;
        got += more;
    }
    if (got < kSize) {
        throw Exception(
            "format::data::OSType::read() cannot read from a stream with fewer than four "
            "characters",
            "format");
    }
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte == 0) break;
        text += static_cast<char>(byte);
    }
    value_ = valueOf(text);
}

void OSType::write(stream::Output& output) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        output.write(static_cast<std::uint8_t>(value_ >> shift));
    }
}

}  // namespace format::data
