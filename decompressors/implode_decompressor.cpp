#include "decompressors/implode_decompressor.h"

#include <algorithm>

#include "decompressors/bit_reader.h"
#include "decompressors/huft_build.h"
#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace {

constexpr const char* kModule = "ImplodeDecompressor";

// Requested first-level sizes of the decoding tables.
constexpr int kLiteralLookupBits = 9;
constexpr int kLengthLookupBits = 7;
constexpr int kDistanceLookupBits = 7;

// Length symbol 63 carries 8 extra bits; no other symbol has any.
constexpr std::uint32_t kExtraLengthBits = 8;

// The value tables of the length and distance trees, indexed by symbol.
struct ValueTables {
    std::uint16_t lengthBaseWithLiterals[64];  // i + 3
    std::uint16_t lengthBase[64];              // i + 2
    std::uint16_t distanceBaseSmall[64];       // 64 i + 1 (4 KiB dictionary)
    std::uint16_t distanceBaseLarge[64];       // 128 i + 1 (8 KiB dictionary)
    std::uint16_t extraBits[64];               // 0, but 8 for symbol 63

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

[[noreturn]] void endOfData() {
    throw algorithm::Exception("unexpected end of compressed data", kModule);
}

std::uint32_t take(algorithm::zip::BitReader& bits, std::uint32_t n) {
    std::int32_t value = bits.getBits(n);
    if (value < 0) endOfData();
    return static_cast<std::uint32_t>(value);
}

void drop(algorithm::zip::BitReader& bits, std::uint32_t n) {
    if (!bits.dropBits(n)) endOfData();
}

// The next n bits, complemented: the trees' codes are sent inverted.  At
// the end of the data the bits still held are looked up all the same
// (the code may be shorter than the lookup); dropping what the code uses
// then tells whether its bits were all there.
std::uint32_t peekCode(algorithm::zip::BitReader& bits, std::uint32_t n) {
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

// The decoding tables of one entry, released however processing ends.
class ImplodeDecompressor::Trees {
public:
    Tree literal;   // absent without a literal tree
    Tree length;
    Tree distance;

    ~Trees() {
        for (Tree* tree : {&literal, &length, &distance}) {
            if (tree->table != nullptr) algorithm::zip::releaseTables(tree->table);
        }
    }

    // Reads one tree description and builds its table.
    static void build(stream::Input& input, Tree& tree, std::uint32_t symbols,
                      std::uint32_t simple, const std::uint16_t* bases,
                      const std::uint16_t* extraBits, int lookupBits, const char* badTree,
                      const char* badCode) {
        unsigned lengths[kLiteralSymbols];
        readTreeLengths(input, lengths, symbols, badTree);
        tree.lookupBits = lookupBits;
        tree.badCode = badCode;
        algorithm::zip::huft_build(lengths, symbols, simple, bases, extraBits, &tree.table,
                                   &tree.lookupBits);
    }
};

static_assert(ImplodeDecompressor::kLiteralSymbols >= ImplodeDecompressor::kLengthSymbols);

ImplodeDecompressor::ImplodeDecompressor(bool literalTree, bool largeDictionary)
    : literalTree_(literalTree), largeDictionary_(largeDictionary) {}

ImplodeDecompressor::~ImplodeDecompressor() = default;

namespace {

// Format notes: codes longer than the first level continue in sub-tables,
// each indexed by the next (e - 16) bits; e = 99 marks the codes that no
// symbol has (an incomplete tree).
const algorithm::zip::HuftEntry& decodeSymbol(algorithm::zip::BitReader& bits,
                                              const algorithm::zip::HuftEntry* table,
                                              int lookupBits, const char* badCode) {
    const algorithm::zip::HuftEntry* entry = table + peekCode(bits, lookupBits);
    while (entry->e > algorithm::zip::HuftEntry::kLiteral) {
        if (entry->e == algorithm::zip::HuftEntry::kInvalid) {
            throw algorithm::Exception(badCode, kModule);
        }
        drop(bits, entry->b);
        std::uint32_t subBits = entry->e - algorithm::zip::HuftEntry::kLiteral;
        entry = entry->v.t + peekCode(bits, subBits);
    }
    drop(bits, entry->b);
    return *entry;
}

}  // namespace

// Format notes (APPNOTE, "Imploding"): a 1 flag bit is followed by a
// literal, a 0 flag bit by a match: first the low 6 (4 KiB dictionary) or
// 7 (8 KiB) distance bits, raw, then the coded high distance bits, then
// the coded length, which for symbol 63 continues with 8 raw bits.
void ImplodeDecompressor::expand(algorithm::zip::BitReader& bits, const Trees& trees,
                                 stream::Output& output, std::uint64_t count) {
    const std::uint32_t lowDistanceBits = largeDictionary_ ? 7 : 6;
    std::uint64_t remaining = count;
    while (remaining != 0) {
        if (take(bits, 1) != 0) {
            std::uint8_t byte;
            if (literalTree_) {
                byte = static_cast<std::uint8_t>(
                    decodeSymbol(bits, trees.literal.table, trees.literal.lookupBits,
                                 trees.literal.badCode).v.n);
            } else {
                byte = static_cast<std::uint8_t>(take(bits, 8));
            }
            window_.put(byte, output);
            --remaining;
        } else {
            std::uint32_t low = take(bits, lowDistanceBits);
            std::uint32_t distance =
                decodeSymbol(bits, trees.distance.table, trees.distance.lookupBits,
                             trees.distance.badCode).v.n + low;
            const algorithm::zip::HuftEntry& lengthSymbol =
                decodeSymbol(bits, trees.length.table, trees.length.lookupBits,
                             trees.length.badCode);
            std::uint32_t length = lengthSymbol.v.n;
            if (lengthSymbol.e != 0) length += take(bits, lengthSymbol.e);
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
        Trees::build(input, trees.literal, kLiteralSymbols, kLiteralSymbols, nullptr, nullptr,
                     kLiteralLookupBits, "bad literal tree", "bad literal code");
    }
    Trees::build(input, trees.length, kLengthSymbols, 0,
                 literalTree_ ? kValues.lengthBaseWithLiterals : kValues.lengthBase,
                 kValues.extraBits, kLengthLookupBits, "bad length tree", "bad length code");
    Trees::build(input, trees.distance, kDistanceSymbols, 0,
                 largeDictionary_ ? kValues.distanceBaseLarge : kValues.distanceBaseSmall,
                 kValues.extraBits, kDistanceLookupBits, "bad distance tree",
                 "bad distance code");

    // The bit stream begins at the byte after the last tree description.
    // It is read with the stopping policy, so that a code that needs bits
    // beyond the end of the data is told from one that does not.
    algorithm::zip::BitReader bits(&input, algorithm::zip::BitReader::kStopping);
    window_.restart();
    expand(bits, trees, output, count);
    window_.writeRest(output);
    output.flush();
    return output.tell() - start;
}
