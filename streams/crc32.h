// algorithm::Crc32: the CRC-32 of Zip (ISO 3309 / ITU-T V.42, reflected
// polynomial 0xEDB88320).
//
// Block updates fold 64 bytes per round by carry-less multiplication
// (PCLMULQDQ) where the processor has it, which is decided once at run
// time; elsewhere, and for short blocks, they take eight bytes per round
// through eight tables (slicing by eight).  Both give the same result as
// one table lookup per byte.  The tables are built at compile time and
// held once for the whole program; the traditional Zip cipher steps its
// keys with the standard one through step(), inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "streams/crc.h"

namespace algorithm {

class Crc32 final : public Crc {
public:
    static constexpr std::uint32_t kPolynomial = 0xEDB88320;
    // Zip starts the register here and stores its complement.
    static constexpr std::uint32_t kZipInitial = 0xFFFFFFFF;

    explicit Crc32(std::uint32_t initial);

    void update(const std::uint8_t* data, std::uint32_t length) override;
    void update(std::uint8_t byte) override { value_ = step(value_, byte); }

    // The standard 256-entry table.
    static const std::uint32_t* standardTable() { return kTables[0].data(); }
    // One byte into a CRC-32 register: (value >> 8) ^ T[(value ^ byte) & 0xFF].
    static std::uint32_t step(std::uint32_t value, std::uint8_t byte) {
        return (value >> 8) ^ kTables[0][(value ^ byte) & 0xFF];
    }
    // The register after length bytes fed in from value, by the fastest
    // method this processor has.
    static std::uint32_t update(std::uint32_t value, const std::uint8_t* data, std::size_t length);
    // The same by each method: the tables (on every processor), and
    // folding (only where hasFolding()).
    static std::uint32_t tableUpdate(std::uint32_t value, const std::uint8_t* data, std::size_t length);
    static std::uint32_t foldingUpdate(std::uint32_t value, const std::uint8_t* data, std::size_t length);
    // Whether this processor multiplies without carries (x86 PCLMULQDQ).
    static bool hasFolding();

private:
    // kTables[0] is the standard table; kTables[k][i] is the register
    // change of byte i followed by k zero bytes.  Made at start-up, before
    // any thread.
    struct Tables : std::array<std::array<std::uint32_t, 256>, 8> {
        Tables();
    };
    static const Tables kTables;
};

}  // namespace algorithm
