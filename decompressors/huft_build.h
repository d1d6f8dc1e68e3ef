// algorithm::zip::huft_build: multi-level decoding tables for prefix codes
// given by their code lengths (the canonical Huffman codes of RFC 1951
// section 3.2.2, and the Shannon-Fano trees of imploded data).
//
// A decoding table is an array of 2^k entries indexed by the next k bits
// of input, low bit first.  An entry either decodes a symbol (and says how
// many bits it used) or links to a sub-table indexed by further bits.
// Every table is allocated as one block with one extra entry in front of
// the real ones; the v of that entry links to the table allocated next, so
// releaseTables frees a whole set from its first-level table.
#pragma once

#include <cstdint>
#include <memory>

namespace algorithm::zip {

struct HuftEntry {
    // Operations held in e.
    static constexpr std::uint8_t kLiteral = 16;
    static constexpr std::uint8_t kEndOfBlock = 15;
    static constexpr std::uint8_t kInvalid = 99;
    // e above kLiteral (other than kInvalid): a link to a sub-table indexed
    // by e - kLiteral further bits.
    static constexpr std::uint8_t kLinkBase = 16;

    // What the entry means: kLiteral, kEndOfBlock, kInvalid, a link
    // (kLinkBase + sub-table bits, 17 to 32), or 0 to 13: a length or
    // distance base with that many extra bits.
    std::uint8_t e;
    // Number of bits this entry consumes (for a link: the bits of the
    // table that holds it).
    std::uint8_t b;
    union {
        // The literal or symbol, or the base value.
        std::uint16_t n;
        // The sub-table (for a link, and in a block's link entry).
        HuftEntry* t;
    } v;
};

// Builds the tables for n codes whose lengths (0 to 16; 0: no code) are
// given.  Symbols below s decode as themselves (kLiteral below 256,
// kEndOfBlock otherwise); a symbol i >= s decodes as bases[i - s] with
// extraBits[i - s] extra bits.  lookupBits is the requested first-level
// size on entry and the actual one on return; result receives the
// first-level table, or nullptr (with lookupBits 0) when every length is 0.
// An incomplete code is completed with codes that decode as kInvalid.
// Throws algorithm::Exception when the lengths over-subscribe the code
// space.
void huft_build(const unsigned* lengths, unsigned n, unsigned s, const std::uint16_t* bases,
                const std::uint8_t* extraBits, HuftEntry*& result, int& lookupBits);

// Checks the code space (the Kraft sum) of count[length] codes of each
// length from minLength to maxLength, the shortest and longest used, and
// returns how many codes of maxLength bits are left unused.  Throws
// algorithm::Exception when the codes over-subscribe it; the text tells
// whether a length below the longest already did.  Inflate's own tables
// share this check, so that both report bad lengths alike.
unsigned unusedCodes(const unsigned* count, unsigned minLength, unsigned maxLength);

// Frees a set of tables made by one huft_build, given its first-level
// table; nullptr is allowed.
void releaseTables(HuftEntry* table);

// Owner of a set of tables, for holders that must release them also when
// decoding ends by an exception.
struct TableRelease {
    void operator()(HuftEntry* table) const { releaseTables(table); }
};
using HuftTables = std::unique_ptr<HuftEntry, TableRelease>;

}  // namespace algorithm::zip
