#include "decompressors/implode_decompressor.h"

#include <algorithm>

#include "decompressors/bit_fields.h"
#include "decompressors/bit_reader.h"
#include "decompressors/huft_build.h"
#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace algorithm::zip {

namespace {

constexpr const char* kModule = "ImplodeDecompressor";

// Requested first-level sizes of the decoding tables.
constexpr int kLiteralLookupBits = 9;
constexpr int kLengthLookupBits = 7;
constexpr int kDistanceLookupBits = 7;

// Field widths: the flag before each literal or match, a raw literal, and
// the raw low distance bits of the 4 KiB and the 8 KiB dictionary.
constexpr unsigned kFlagBits = 1;
constexpr unsigned kLiteralBits = 8;
constexpr unsigned kLowDistanceBitsSmall = 6;
constexpr unsigned kLowDistanceBitsLarge = 7;

// Length symbol 63 carries 8 extra bits; no other symbol has any.
constexpr std::uint32_t kExtraLengthBits = 8;

// The value tables of the length and distance trees, indexed by symbol.
struct ValueTables {
    std::uint16_t lengthBaseWithLiterals[64];  // i + 3
    std::uint16_t lengthBase[64];              // i + 2
    std::uint16_t distanceBaseSmall[64];       // 64 i + 1 (4 KiB dictionary)
    std::uint16_t distanceBaseLarge[64];       // 128 i + 1 (8 KiB dictionary)
    std::uint8_t extraBits[64];                // 0, but 8 for symbol 63

    constexpr ValueTables() : lengthBaseWithLiterals(), lengthBase(), distanceBaseSmall(),
                              distanceBaseLarge(), extraBits() {
        for (std::uint16_t i = 0; i < 64; ++i) {
            lengthBaseWithLiterals[i] = static_cast<std::uint16_t>(i + 3);
            lengthBase[i] = static_cast<std::uint16_t>(i + 2);
            distanceBaseSmall[i] = static_cast<std::uint16_t>(64 * i + 1);
            distanceBaseLarge[i] = static_cast<std::uint16_t>(128 * i + 1);
            extraBits[i] = 0;
        }
        extraBits[63] = kExtraLengthBits;
    }
};
constexpr ValueTables kValues;

// The next n bits, complemented: the trees' codes are sent inverted.  Near
// the end of the data a lookup may reach beyond it while the code itself
// does not; the reader then supplies zero bits, which are looked up like
// any others.  Whether the code used any of them shows in pastEnd().
std::uint32_t peekCode(BitReader& bits, unsigned n) {
    std::int32_t code = bits.peekInverted(n);
    if (code >= 0) return static_cast<std::uint32_t>(code);
    return ~bits.peekBits(n) & ((1u << n) - 1);
}

// Format notes: a tree description is a byte count less one, then that many
// bytes, each giving (high nibble + 1) codes of (low nibble + 1) bits for
// the next symbols in order; the runs must cover the tree exactly
// (APPNOTE, "Imploding").  The bytes are read whole, before the bit
// stream starts; the end of the input reads as 0xFF, which soon overruns
// the tree.
void readTreeLengths(stream::Input& input, unsigned* lengths, std::uint32_t symbols,
                     const char* badTree) {
    std::uint32_t bytes = (static_cast<std::uint32_t>(input.read()) & 0xFF) + 1;
    std::uint32_t k = 0;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        std::uint32_t run = static_cast<std::uint32_t>(input.read()) & 0xFF;
        std::uint32_t count = (run >> 4) + 1;
        unsigned bits = (run & 0x0F) + 1;
        if (k + count > symbols) throw algorithm::Exception(badTree, kModule);
        std::fill(lengths + k, lengths + k + count, bits);
        k += count;
    }
    if (k != symbols) throw algorithm::Exception(badTree, kModule);
}

}  // namespace

// One decoding table made from a tree description.
struct ImplodeDecompressor::Tree {
    HuftTables table;  // first-level table; released with the tree
    int lookupBits = 0;                // bits indexing the first level
    const char* badCode = nullptr;     // message for a code the tree does not have
};

// The decoding tables of one entry.
struct ImplodeDecompressor::Trees {
    Tree literal;  // empty without a literal tree
    Tree length;
    Tree distance;
};

ImplodeDecompressor::ImplodeDecompressor(bool literalTree, bool largeDictionary)
    : literalTree_(literalTree), largeDictionary_(largeDictionary) {}

ImplodeDecompressor::~ImplodeDecompressor() = default;

namespace {

// What a tree codes and how its table is built.
struct TreeShape {
    std::uint32_t symbols;
    std::uint32_t simple;            // symbols below this decode as themselves
    const std::uint16_t* bases;      // values of the other symbols
    const std::uint8_t* extraBits;   // extra bits of the other symbols
    int lookupBits;                  // requested first-level size
    const char* badTree;
    const char* badCode;
};

void readTree(stream::Input& input, const TreeShape& shape, ImplodeDecompressor::Tree& tree) {
    unsigned lengths[ImplodeDecompressor::kLiteralSymbols];
    readTreeLengths(input, lengths, shape.symbols, shape.badTree);
    HuftEntry* table = nullptr;
    tree.lookupBits = shape.lookupBits;
    huft_build(lengths, shape.symbols, shape.simple, shape.bases,
                               shape.extraBits, table, tree.lookupBits);
    tree.table.reset(table);
    tree.badCode = shape.badCode;
}

// Format notes: codes longer than the first level continue in sub-tables,
// each indexed by the next (e - 16) bits; e = 99 marks the codes that no
// symbol has (an incomplete tree).
const HuftEntry& decodeSymbol(BitReader& bits, const ImplodeDecompressor::Tree& tree) {
    const HuftEntry* entry = tree.table.get() + peekCode(bits, tree.lookupBits);
    while (entry->e > HuftEntry::kLinkBase) {
        if (entry->e == HuftEntry::kInvalid) throw algorithm::Exception(tree.badCode, kModule);
        bits.dropBits(entry->b);
        entry = entry->v.t + peekCode(bits, entry->e - HuftEntry::kLinkBase);
    }
    bits.dropBits(entry->b);
    return *entry;
}

}  // namespace

// Format notes (APPNOTE, "Imploding"): a 1 flag bit is followed by a
// literal, a 0 flag bit by a match: first the low 6 (4 KiB dictionary) or
// 7 (8 KiB) distance bits, raw, then the coded high distance bits, then
// the coded length, which for symbol 63 continues with 8 raw bits.  The
// format has no end marker, so the end of the data before count bytes is
// an error: nothing decoded from supplied zero bits is used.
void ImplodeDecompressor::expand(BitReader& bits, const Trees& trees,
                                 stream::Output& output, std::uint64_t count) {
    const unsigned lowDistanceBits =
        largeDictionary_ ? kLowDistanceBitsLarge : kLowDistanceBitsSmall;
    std::uint64_t remaining = count;
    while (remaining != 0) {
        if (take(bits, kFlagBits, kModule) != 0) {
            std::uint32_t literal =
                literalTree_ ? decodeSymbol(bits, trees.literal).v.n : take(bits, kLiteralBits, kModule);
            if (bits.pastEnd()) endOfData(kModule);
            window_.put(static_cast<std::uint8_t>(literal), output);
            --remaining;
        } else {
            std::uint32_t low = take(bits, lowDistanceBits, kModule);
            std::uint32_t distance = decodeSymbol(bits, trees.distance).v.n + low;
            const HuftEntry& lengthSymbol = decodeSymbol(bits, trees.length);
            std::uint32_t length = lengthSymbol.v.n;
            if (lengthSymbol.e != 0) length += take(bits, lengthSymbol.e, kModule);
            if (bits.pastEnd()) endOfData(kModule);
            remaining -= std::min<std::uint64_t>(remaining, length);
            window_.copy(distance, length, output);
        }
    }
}

std::uint64_t ImplodeDecompressor::process(stream::Input& input, stream::Output& output,
                                           std::uint64_t count) {
    std::uint64_t start = output.tell();
    Trees trees;
    if (literalTree_) {
        readTree(input, {kLiteralSymbols, kLiteralSymbols, nullptr, nullptr, kLiteralLookupBits,
                         "bad literal tree", "bad literal code"},
                 trees.literal);
    }
    readTree(input, {kLengthSymbols, 0,
                     literalTree_ ? kValues.lengthBaseWithLiterals : kValues.lengthBase,
                     kValues.extraBits, kLengthLookupBits, "bad length tree", "bad length code"},
             trees.length);
    readTree(input, {kDistanceSymbols, 0,
                     largeDictionary_ ? kValues.distanceBaseLarge : kValues.distanceBaseSmall,
                     kValues.extraBits, kDistanceLookupBits, "bad distance tree",
                     "bad distance code"},
             trees.distance);

    // The bit stream begins at the byte after the last tree description.
    BitReader bits(&input, BitReader::EndPolicy::kSupplyZeros);
    window_.restart();
    expand(bits, trees, output, count);
    window_.writeRest(output);
    output.flush();
    return output.tell() - start;
}

}  // namespace algorithm::zip
