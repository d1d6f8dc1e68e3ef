#include "decompressors/huft_build.h"

#include <algorithm>
#include <cassert>

#include "engine/exceptions.h"

namespace algorithm::zip {

namespace {

// The longest code any Zip method uses (imploded trees; Deflate stops at 15).
constexpr unsigned kMaxLength = 16;
// The most codes of one table set (Deflate literal/length codes).
constexpr unsigned kMaxCodes = 288;

const char* const kModule = "algorithm";

// Allocates the blocks of one table set and keeps them chained through the
// entry in front of each block, so that a failure half-way frees them all.
class TableChain {
public:
    ~TableChain() { releaseTables(first_); }

    // A fresh table of 2^bits entries, all invalid until the walk fills
    // them (the walk covers the whole code space; this is only a guard).
    HuftEntry* allocate(unsigned bits) {
        std::size_t entries = std::size_t{1} << bits;
        HuftEntry* block = new HuftEntry[entries + 1];
        block[0].e = 0;
        block[0].b = 0;
        block[0].v.t = nullptr;
        for (std::size_t i = 1; i <= entries; ++i) {
            block[i].e = HuftEntry::kInvalid;
            block[i].b = static_cast<std::uint8_t>(bits);
            block[i].v.t = nullptr;
        }
        HuftEntry* table = block + 1;
        if (last_ == nullptr) {
            first_ = table;
        } else {
            last_[-1].v.t = table;
        }
        last_ = table;
        return table;
    }

    HuftEntry* release() {
        HuftEntry* table = first_;
        first_ = nullptr;
        return table;
    }

private:
    HuftEntry* first_ = nullptr;
    HuftEntry* last_ = nullptr;
};

}  // namespace

// Format notes: the codes are canonical (RFC 1951 section 3.2.2): shorter
// codes first, and within one length in symbol order.  Tables are indexed
// by bits in the order they arrive (low bit first), so the walk keeps the
// current code bit-reversed and steps it by a reversed increment.  Codes
// longer than the first-level table go into sub-tables, each sized to hold
// the codes that share its prefix; a sub-table of Deflate literal/length
// codes never straddles the end-of-block code's length, so that code always
// ends at a table boundary.
void huft_build(const unsigned* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                const std::uint8_t* extraBits, HuftEntry*& result, int& lookupBits) {
    assert(n <= kMaxCodes);
    result = nullptr;

    // Codes of each length; count[0] are the symbols without a code.
    unsigned count[kMaxLength + 1] = {};
    for (unsigned i = 0; i < n; ++i) {
        assert(lengths[i] <= kMaxLength);
        ++count[lengths[i]];
    }
    if (count[0] == n) {
        lookupBits = 0;
        return;
    }

    unsigned minLength = 1;
    while (count[minLength] == 0) ++minLength;
    unsigned maxLength = kMaxLength;
    while (count[maxLength] == 0) --maxLength;
    unsigned firstBits = static_cast<unsigned>(std::max(lookupBits, 0));
    firstBits = std::clamp(firstBits, minLength, maxLength);

    // Symbols with a code, sorted by length (stable within a length).
    unsigned offset[kMaxLength + 2] = {};
    for (unsigned length = 1; length <= kMaxLength; ++length) offset[length + 1] = offset[length] + count[length];
    unsigned sorted[kMaxCodes];
    for (unsigned i = 0; i < n; ++i) {
        if (lengths[i] != 0) sorted[offset[lengths[i]]++] = i;
    }

    // Complete the code space with fillers.
    count[maxLength] += unusedCodes(count, minLength, maxLength);

    const unsigned realCodes = n - count[0];
    const unsigned endOfBlockLength = n > 256 ? lengths[256] : kMaxLength;

    TableChain chain;
    // The open tables, first level at depth 0: each table, its size in
    // bits, the bits decoded before it, and the code prefix it serves.
    HuftEntry* table[kMaxLength + 1];
    unsigned tableBits[kMaxLength + 1];
    unsigned tableStart[kMaxLength + 1];
    std::uint32_t tablePrefix[kMaxLength + 1];
    int depth = -1;
    unsigned start = 0;   // bits decoded by the tables above the current one
    std::uint32_t code = 0;  // the current code, bit-reversed
    unsigned placed = 0;  // codes placed so far (fillers last)
    HuftEntry entry{};
    entry.v.n = 0;

    for (unsigned length = minLength; length <= maxLength; ++length) {
        for (unsigned left = count[length]; left > 0; --left) {
            // Open tables until this code ends inside the current one.
            while (depth < 0 || length > start + tableBits[depth]) {
                unsigned newStart = depth < 0 ? 0 : start + tableBits[depth];
                unsigned limit = std::min(maxLength - newStart, firstBits);
                unsigned bits = length - newStart;
                // Grow the table while the codes of this length and the
                // next ones leave slots that longer codes would fill.
                std::uint32_t slots = std::uint32_t{1} << bits;
                if (slots > left) {
                    std::uint32_t emptySlots = slots - left;
                    unsigned next = length;
                    if (bits < limit) {
                        while (++bits < limit) {
                            emptySlots <<= 1;
                            if (emptySlots <= count[++next]) break;
                            emptySlots -= count[next];
                        }
                    }
                }
                if (newStart + bits > endOfBlockLength && newStart < endOfBlockLength) {
                    bits = endOfBlockLength - newStart;
                }
                HuftEntry* fresh = chain.allocate(bits);
                ++depth;
                table[depth] = fresh;
                tableBits[depth] = bits;
                tableStart[depth] = newStart;
                tablePrefix[depth] = code & ((std::uint32_t{1} << newStart) - 1);
                if (depth > 0) {
                    HuftEntry link;
                    link.e = static_cast<std::uint8_t>(HuftEntry::kLinkBase + bits);
                    link.b = static_cast<std::uint8_t>(tableBits[depth - 1]);
                    link.v.t = fresh;
                    table[depth - 1][tablePrefix[depth] >> tableStart[depth - 1]] = link;
                }
                start = newStart;
            }

            // The entry for this code, repeated over every index whose low
            // bits are the code's bits below this table.
            entry.b = static_cast<std::uint8_t>(length - start);
            if (placed >= realCodes) {
                entry.e = HuftEntry::kInvalid;
            } else {
                unsigned symbol = sorted[placed];
                if (symbol < s) {
                    entry.e = symbol < 256 ? HuftEntry::kLiteral : HuftEntry::kEndOfBlock;
                    entry.v.n = static_cast<std::uint16_t>(symbol);
                } else {
                    assert(bases != nullptr && extraBits != nullptr);
                    entry.e = extraBits[symbol - s];
                    entry.v.n = bases[symbol - s];
                }
            }
            ++placed;
            std::uint32_t size = std::uint32_t{1} << tableBits[depth];
            for (std::uint32_t index = code >> start; index < size; index += std::uint32_t{1} << (length - start)) {
                table[depth][index] = entry;
            }

            // Next code: a reversed increment of the length's bits.
            std::uint32_t bit = std::uint32_t{1} << (length - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;
            // Close the tables whose prefix the new code has left.
            while (depth > 0 && (code & ((std::uint32_t{1} << start) - 1)) != tablePrefix[depth]) {
                --depth;
                start = tableStart[depth];
            }
        }
    }

    lookupBits = static_cast<int>(tableBits[0]);
    result = chain.release();
}

unsigned unusedCodes(const unsigned* count, unsigned minLength, unsigned maxLength) {
    int spare = 1 << minLength;
    for (unsigned length = minLength; length < maxLength; ++length) {
        spare -= static_cast<int>(count[length]);
        if (spare < 0) throw Exception("algorithm::zip::huft_build(): bad input, more codes than bits", kModule);
        spare <<= 1;
    }
    spare -= static_cast<int>(count[maxLength]);
    if (spare < 0) throw Exception("algorithm::zip::huft_build(): short input", kModule);
    return static_cast<unsigned>(spare);
}

void releaseTables(HuftEntry* table) {
    while (table != nullptr) {
        HuftEntry* block = table - 1;
        table = block->v.t;
        delete[] block;
    }
}

}  // namespace algorithm::zip
