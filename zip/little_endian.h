// Little-endian access to record fields, the byte order of every Zip
// integer (APPNOTE 4.4: "All values are stored in little-endian byte
// order").  A 16-bit value is two single bytes, low byte first; a 32-bit
// value is two 16-bit halves and a 64-bit value two 32-bit halves, low
// half first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "streams/input.h"
#include "streams/output.h"

namespace format {

class LittleEndianReader {
public:
    explicit LittleEndianReader(stream::Input& input) : input_(input) {}

    // One byte; an input that has ended yields 0xFF (the low bits of -1).
    // Callers that must not accept a short record read through a
    // stream::SafeInput, which throws instead.
    std::uint8_t byte() { return static_cast<std::uint8_t>(input_.read()); }
    std::uint16_t u16() {
        std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::uint32_t u32() {
        std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    std::uint64_t u64() {
        std::uint64_t low = u32();
        return low | static_cast<std::uint64_t>(u32()) << 32;
    }
    // Replaces target by the next count bytes.
    // Past the input's end each byte is what a one-byte read gives there (a
    // safe input fails at the first), without asking the input again for
    // every one: a record may claim up to 65,535 bytes that are not there.
    void bytes(std::string& target, std::uint32_t count) {
        target.assign(count, '\0');
        const std::uint32_t got = block(reinterpret_cast<std::uint8_t*>(target.data()), count);
        if (got < count) std::fill(target.begin() + got, target.end(), static_cast<char>(byte()));
    }
    // A block read that keeps asking until length bytes came or the input
    // ended: buffered inputs hand out at most what their buffer holds, so a
    // single read may stop short at a buffer edge.  Returns the count read.
    std::uint32_t block(std::uint8_t* buffer, std::uint32_t length) {
        std::uint32_t stored = 0;
        while (stored < length) {
            std::uint32_t got = input_.read(buffer + stored, length - stored);
            if (got == 0) break;
            stored += got;
        }
        return stored;
    }

private:
    stream::Input& input_;
};

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(stream::Output& output) : output_(output) {}

    void u16(std::uint16_t value) {
        output_.write(static_cast<std::uint8_t>(value));
        output_.write(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }
    void u64(std::uint64_t value) {
        u32(static_cast<std::uint32_t>(value));
        u32(static_cast<std::uint32_t>(value >> 32));
    }
    void bytes(const std::string& text) {
        output_.write(reinterpret_cast<const std::uint8_t*>(text.data()),
                      static_cast<std::uint32_t>(text.size()));
    }
    void block(const std::uint8_t* data, std::uint32_t length) { output_.write(data, length); }

private:
    stream::Output& output_;
};

// Fields in bytes already at hand (an extra field's blocks): the caller
// has checked that they lie within bytes.
inline std::uint16_t u16At(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
inline std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    return u16At(bytes, at) | static_cast<std::uint32_t>(u16At(bytes, at + 2)) << 16;
}
inline std::uint64_t u64At(std::string_view bytes, std::size_t at) {
    return u32At(bytes, at) | static_cast<std::uint64_t>(u32At(bytes, at + 4)) << 32;
}

// Appends the length low bytes of value, low byte first.
inline void appendLittleEndian(std::string& bytes, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace format
