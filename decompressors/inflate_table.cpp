#include "decompressors/inflate_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "decompressors/huft_build.h"

namespace algorithm::zip {

namespace {

// The longest code of Deflate (RFC 1951 section 3.2.7: lengths 0..15).
constexpr unsigned kMaxLength = 15;
// The most codes of one table (literal/length codes).
constexpr unsigned kMaxCodes = 288;

// The entry of symbol i once its code (length bits in this table) is known.
std::uint32_t entryOf(unsigned i, unsigned length, unsigned s, const std::uint16_t* bases,
                      const std::uint8_t* extraBits) {
    std::uint32_t symbol;
    if (i < s) {
        symbol = i < 256 ? InflateEntry::literal(i) : InflateEntry::endOfBlock();
    } else {
        assert(bases != nullptr && extraBits != nullptr);
        if (extraBits[i - s] == HuftEntry::kInvalid) return InflateEntry::kInvalid;
        symbol = InflateEntry::base(bases[i - s], extraBits[i - s]);
    }
    return symbol + length + (length << InflateEntry::kCodeLengthShift);
}

}  // namespace

// Format notes: the codes are canonical (RFC 1951 section 3.2.2): shorter
// codes first, and within one length in symbol order, so that codes of
// one length are consecutive numbers and the used code space is one run
// from its start.  Tables are indexed by bits in the order they arrive
// (low bit first, the code's first bit lowest), so the walk keeps the
// current code bit-reversed and steps it by a reversed increment.  The
// codes longer than the root bits come last; each run of them sharing
// root bits gets one sub-table, as deep as the longest of them.
bool buildInflateTable(const unsigned* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                       const std::uint8_t* extraBits, unsigned rootBits, std::uint32_t* table,
                       [[maybe_unused]] std::size_t capacity) {
    assert(n <= kMaxCodes);
    const std::uint32_t rootSize = std::uint32_t{1} << rootBits;

    // Codes of each length; count[0] are the symbols without a code.
    unsigned count[kMaxLength + 1] = {};
    for (unsigned i = 0; i < n; ++i) {
        assert(lengths[i] <= kMaxLength);
        ++count[lengths[i]];
    }
    if (count[0] == n) {
        std::memset(table, 0, rootSize * sizeof *table);
        return false;
    }
    unsigned minLength = 1;
    while (count[minLength] == 0) ++minLength;
    unsigned maxLength = kMaxLength;
    while (count[maxLength] == 0) --maxLength;
    // Unused code space is left invalid.
    unusedCodes(count, minLength, maxLength);

    // Symbols with a code, in code order: by length, stable within one.
    unsigned offset[kMaxLength + 2] = {};
    for (unsigned length = 1; length <= kMaxLength; ++length) offset[length + 1] = offset[length] + count[length];
    unsigned sorted[kMaxCodes];
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] != 0) sorted[offset[lengths[i]]++] = i;
    }

    // The root grows with the code length: while codes of some length are
    // placed it has that many index bits and holds every shorter code.
    // Doubling it repeats each entry as the longer index does, and the
    // codes of the next length go where the copy put unused space.
    std::uint32_t filled = std::uint32_t{1} << std::min(minLength, rootBits);
    std::memset(table, 0, filled * sizeof *table);
    auto growTo = [&](std::uint32_t size) {
        for (; filled < size; filled *= 2) std::memcpy(table + filled, table, filled * sizeof *table);
    };

    std::uint32_t code = 0;  // the current code, bit-reversed
    unsigned placed = 0;     // codes placed so far
    // The open sub-table: the root bits it serves (none yet), where it
    // starts and its index bits; the next free entry after the root.
    std::uint32_t subPrefix = rootSize;
    std::size_t subStart = 0;
    unsigned subBits = 0;
    std::size_t next = rootSize;
    for (unsigned length = minLength; length <= maxLength; ++length) {
        growTo(std::uint32_t{1} << std::min(length, rootBits));
        for (unsigned left = count[length]; left > 0; --left) {
            const unsigned symbol = sorted[placed++];
            if (length <= rootBits) {
                table[code] = entryOf(symbol, length, s, bases, extraBits);
            } else {
                if ((code & (rootSize - 1)) != subPrefix) {
                    // A new sub-table: deep enough that the codes of this
                    // length and the following ones fill it, or that it
                    // reaches the longest code.
                    subPrefix = code & (rootSize - 1);
                    subBits = length - rootBits;
                    int space = (1 << subBits) - static_cast<int>(left);
                    for (unsigned longer = length + 1; space > 0 && longer <= maxLength; ++longer) {
                        ++subBits;
                        space = space * 2 - static_cast<int>(count[longer]);
                    }
                    subStart = next;
                    next += std::size_t{1} << subBits;
                    assert(next <= capacity);
                    std::memset(table + subStart, 0, (std::size_t{1} << subBits) * sizeof *table);
                    table[subPrefix] = InflateEntry::kLink | static_cast<std::uint32_t>(subStart) << InflateEntry::kValueShift |
                                       subBits << InflateEntry::kCodeLengthShift | rootBits;
                }
                const std::uint32_t entry = entryOf(symbol, length - rootBits, s, bases, extraBits);
                for (std::uint32_t index = code >> rootBits; index < (std::uint32_t{1} << subBits);
                     index += std::uint32_t{1} << (length - rootBits)) {
                    table[subStart + index] = entry;
                }
            }

            // Next code: a reversed increment of the length's bits.
            std::uint32_t bit = std::uint32_t{1} << (length - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;
        }
    }
    growTo(rootSize);
    return true;
}

}  // namespace algorithm::zip
