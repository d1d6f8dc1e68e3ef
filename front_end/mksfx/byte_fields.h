// Little-endian fields in byte buffers, the byte order of every Windows
// record the builder reads and writes (PE headers, resource directories,
// icon files, version resources).
#pragma once

#include "front_end/mksfx/builder_failure.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sfx {

// Reads fields of one record; any field past its end throws
// un::exception (module "mksfx") with the damage text given, which names
// the record ("the icon file is damaged").
class FieldReader {
public:
    FieldReader(std::span<const std::uint8_t> bytes, std::string damage) : bytes_(bytes), damage_(std::move(damage)) {}

    std::size_t size() const { return bytes_.size(); }
    std::uint16_t u16(std::size_t at) const {
        const std::span<const std::uint8_t> field = span(at, 2);
        return static_cast<std::uint16_t>(field[0] | field[1] << 8);
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t{u16(at + 2)} << 16; }
    std::span<const std::uint8_t> span(std::size_t at, std::size_t length) const {
        if (at > bytes_.size() || bytes_.size() - at < length) fail();
        return bytes_.subspan(at, length);
    }
    [[noreturn]] void fail() const { sfx::fail(damage_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::string damage_;
};

inline void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

inline void append16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 2);
    put16(bytes, bytes.size() - 2, value);
}

inline void append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 4);
    put32(bytes, bytes.size() - 4, value);
}

// Zeros up to the next multiple of alignment.
inline void alignWithZeros(std::vector<std::uint8_t>& bytes, std::size_t alignment) {
    bytes.resize((bytes.size() + alignment - 1) / alignment * alignment, 0);
}

inline std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace sfx
