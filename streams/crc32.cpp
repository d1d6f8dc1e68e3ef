#include "streams/crc32.h"

#include <array>

namespace algorithm {

namespace {

// kTables[0] is the standard table; kTables[k][i] is the register change of
// byte i followed by k zero bytes, so eight bytes can be folded in at once.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) tables[0][i] = Crc::tableEntry(Crc32::kPolynomial, i);
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

static_assert(kTables[0][1] == 0x77073096 && kTables[0][255] == 0x2D02EF8D,
              "standard CRC-32 table");

inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

Crc32::Crc32(std::uint32_t initial) : Crc(kPolynomial, initial, kTables[0].data()) {}

const std::uint32_t* Crc32::standardTable() { return kTables[0].data(); }

void Crc32::update(const std::uint8_t* data, std::uint32_t length) {
    value_ = update(value_, data, length);
}

std::uint32_t Crc32::update(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
    // The first four bytes of a round meet the register; the last four are
    // still eight to five bytes away from its end when the round is folded.
    while (length >= 8) {
        const std::uint32_t low = value ^ load32(data);
        const std::uint32_t high = load32(data + 4);
        value = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
                kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^
                kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
                kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        data += 8;
        length -= 8;
    }
    while (length-- != 0) value = (value >> 8) ^ kTables[0][(value ^ *data++) & 0xFF];
    return value;
}

}  // namespace algorithm
