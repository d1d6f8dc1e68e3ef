// algorithm::zip::InflateTable: the decoding tables of Inflate, for the
// canonical prefix codes of RFC 1951 section 3.2.2.
//
// A table is indexed by the next RootBits input bits, low bit first.  A
// code no longer than that is found in one lookup: its entry is repeated
// over every index whose low bits are the code.  A longer code goes
// through a link entry to a sub-table, indexed by the bits after the root
// ones, sized for the longest code sharing its root bits.  Code space that
// no code uses holds invalid entries, so that only the bits of a real
// code decode.
//
// An entry is one 32-bit word, laid out for the decoder's inner loop:
//   bits 0..5    the bits the entry takes from the input: its code length,
//                plus the extra bits of a base value; for a link, RootBits;
//   bit 7        a literal;
//   bits 8..11   the code length alone; for a link, the sub-table's index
//                bits;
//   bit 12       a base value with extra bits (length or distance);
//   bit 13       a link to a sub-table;
//   bit 14       the end of the block;
//   bits 16..31  the value: literal byte, base value, or sub-table offset.
// An entry with none of bits 7, 12, 13 and 14 set is invalid.  In a
// sub-table the lengths count the bits after the root bits only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace algorithm::zip {

struct InflateEntry {
    static constexpr std::uint32_t kTakenMask = 0x3F;
    static constexpr std::uint32_t kLiteral = 1u << 7;
    static constexpr unsigned kCodeLengthShift = 8;
    static constexpr std::uint32_t kCodeLengthMask = 0xF;
    static constexpr std::uint32_t kBase = 1u << 12;
    static constexpr std::uint32_t kLink = 1u << 13;
    static constexpr std::uint32_t kEndOfBlock = 1u << 14;
    static constexpr unsigned kValueShift = 16;
    static constexpr std::uint32_t kInvalid = 0;

    // What a symbol decodes to, before its code is known.
    static constexpr std::uint32_t literal(std::uint32_t byte) { return kLiteral | byte << kValueShift; }
    static constexpr std::uint32_t base(std::uint32_t value, unsigned extraBits) {
        return kBase | value << kValueShift | extraBits;
    }
    static constexpr std::uint32_t endOfBlock() { return kEndOfBlock; }

    static constexpr unsigned taken(std::uint32_t entry) { return entry & kTakenMask; }
    static constexpr unsigned codeLength(std::uint32_t entry) {
        return (entry >> kCodeLengthShift) & kCodeLengthMask;
    }
    static constexpr std::uint32_t value(std::uint32_t entry) { return entry >> kValueShift; }
    static constexpr std::uint8_t literalOf(std::uint32_t entry) {
        return static_cast<std::uint8_t>(entry >> kValueShift);
    }
};

// The most sub-table entries that `codes` codes of at most maxLength bits
// can need over a root of rootBits.  Canonical codes fill the code space
// from its start, and the long ones come last, beginning at a root
// boundary; so every sub-table but the last is fully covered, and a fully
// covered sub-table of 2^k entries holds at least k + 1 codes.  The bound
// gives as many codes as possible to the largest sub-tables (their entries
// per code are the most), what is left to one smaller one, and the last
// sub-table its largest size for a single code.
constexpr std::size_t subTableBound(unsigned codes, unsigned rootBits, unsigned maxLength) {
    if (maxLength <= rootBits) return 0;
    const unsigned largest = maxLength - rootBits;
    const unsigned full = (codes - 1) / (largest + 1);
    const unsigned left = (codes - 1) % (largest + 1);
    return full * (std::size_t{1} << largest) + (left >= 2 ? std::size_t{1} << (left - 1) : 0) +
           (std::size_t{1} << largest);
}

// Fills table (room for `capacity` entries) for n codes whose lengths (0:
// no code, else 1..15) are given.  As for huft_build, symbols below s
// decode as themselves (literals below 256, the end of the block at 256),
// and a symbol i >= s as bases[i - s] with extraBits[i - s] extra bits,
// where an extra count of HuftEntry::kInvalid marks a symbol that means
// nothing.  Returns false, with every root entry invalid, when every
// length is 0.  Throws algorithm::Exception when the lengths
// over-subscribe the code space, with the texts of huft_build.
bool buildInflateTable(const unsigned* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                       const std::uint8_t* extraBits, unsigned rootBits, std::uint32_t* table, std::size_t capacity);

// The storage of one table: RootBits index bits, room for `Codes` codes of
// at most MaxLength bits.
template <unsigned RootBits, unsigned Codes, unsigned MaxLength>
class InflateTable {
public:
    static constexpr unsigned kRootBits = RootBits;
    static constexpr std::uint32_t kRootMask = (std::uint32_t{1} << RootBits) - 1;
    static constexpr std::size_t kSize = (std::size_t{1} << RootBits) + subTableBound(Codes, RootBits, MaxLength);

    bool build(const unsigned* lengths, unsigned n, unsigned s, const std::uint16_t* bases = nullptr,
               const std::uint8_t* extraBits = nullptr) {
        return buildInflateTable(lengths, n, s, bases, extraBits, RootBits, entries_, kSize);
    }
    const std::uint32_t* entries() const { return entries_; }

private:
    std::uint32_t entries_[kSize];  // root entries, then the sub-tables
};

}  // namespace algorithm::zip
