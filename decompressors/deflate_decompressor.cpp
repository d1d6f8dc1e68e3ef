#include "decompressors/deflate_decompressor.h"

#include <algorithm>
#include <cstring>

#include "decompressors/bit_reader.h"
#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace algorithm::zip {

namespace {

const char* const kModule = "algorithm";

// Block types of the two-bit BTYPE field (RFC 1951 section 3.2.3).
constexpr std::int32_t kStoredBlock = 0;
constexpr std::int32_t kFixedBlock = 1;
constexpr std::int32_t kDynamicBlock = 2;

// Literal/length symbols: literals below 256, end of block, then lengths.
constexpr unsigned kFirstLengthSymbol = 257;
constexpr unsigned kLiteralSymbols = 288;
constexpr unsigned kDistanceSymbols = 32;
constexpr unsigned kFixedDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;

// Length symbols 257..285 (RFC 1951 section 3.2.5); 286 and 287 can be
// given codes but mean nothing, so they decode as invalid.
constexpr std::uint16_t kLengthBase[kLiteralSymbols - kFirstLengthSymbol] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[kLiteralSymbols - kFirstLengthSymbol] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
    HuftEntry::kInvalid, HuftEntry::kInvalid};

// Distance symbols 0..29; 30 and 31 likewise decode as invalid.
constexpr std::uint16_t kDistanceBase[kDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,     0};
constexpr std::uint8_t kDistanceExtra[kDistanceSymbols] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
    HuftEntry::kInvalid, HuftEntry::kInvalid};

// The order in which a dynamic header lists the code length code lengths.
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// Requested first-level table sizes.
constexpr int kCodeLengthLookupBits = 7;
constexpr int kDynamicLiteralLookupBits = 9;
constexpr int kDynamicDistanceLookupBits = 6;

[[noreturn]] void fail(const char* message) { throw algorithm::Exception(message, kModule); }

[[noreturn]] void badCode() { fail("bad code in Decompressor"); }

// The input ended inside a block: what follows would be made-up zeros.
[[noreturn]] void truncated() { fail("unexpected end of compressed data in Decompressor"); }

// Reads one symbol: the first-level entry for the next lookupBits bits,
// then linked sub-tables for longer codes.
inline const HuftEntry& readSymbol(BitReader& bits, const HuftEntry* table, int lookupBits) {
    const HuftEntry* entry = &table[bits.peekBits(static_cast<unsigned>(lookupBits))];
    while (entry->e > HuftEntry::kLiteral) {
        if (entry->e == HuftEntry::kInvalid) badCode();
        bits.dropBits(entry->b);
        entry = &entry->v.t[bits.peekBits(entry->e - HuftEntry::kLinkBase)];
    }
    bits.dropBits(entry->b);
    return *entry;
}

// A base value plus its extra bits (RFC 1951 section 3.2.5).
inline std::uint32_t withExtraBits(BitReader& bits, const HuftEntry& entry) {
    std::uint32_t value = entry.v.n + bits.peekBits(entry.e);
    bits.dropBits(entry.e);
    return value;
}

inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t chunk;
    std::memcpy(&chunk, from, sizeof chunk);
    std::memcpy(to, &chunk, sizeof chunk);
}

inline void copy4(std::uint8_t* to, const std::uint8_t* from) {
    std::uint32_t chunk;
    std::memcpy(&chunk, from, sizeof chunk);
    std::memcpy(to, &chunk, sizeof chunk);
}

// Copies one piece of a match inside the window, with the effect of a
// byte-by-byte copy: when the distance is below the length the target
// overlaps the source and repeats its last distance bytes.  Nothing beyond
// the piece is written, since every byte of the window may still be
// referred to.
inline void copyMatch(std::uint8_t* to, const std::uint8_t* from, std::uint32_t length, std::uint32_t distance) {
    if (from > to) {
        // A wrapped source, further on in the window: a forward copy reads
        // every byte before it is overwritten, which is what memmove does.
        std::memmove(to, from, length);
        return;
    }
    if (distance >= 8) {
        // Every byte read lies at least eight before the byte it goes to and
        // is final when read, so whole chunks may be moved; the last chunk
        // ends with the piece and may move some bytes again, unchanged.
        if (length >= 8) {
            std::uint32_t done = 0;
            do {
                copy8(to + done, from + done);
                done += 8;
            } while (done + 8 < length);
            copy8(to + length - 8, from + length - 8);
            return;
        }
        if (length >= 4) {
            copy4(to, from);
            copy4(to + length - 4, from + length - 4);
            return;
        }
    } else if (distance == 1) {
        std::memset(to, *from, length);
        return;
    }
    for (std::uint32_t i = 0; i < length; ++i) to[i] = from[i];
}

}  // namespace

// Format notes: blocks follow each other until one with BFINAL set has
// ended (RFC 1951 section 3.2.3); matches may reach into earlier blocks, so
// the window and its position live across blocks.  At the end of the input
// the bit reader supplies zero bits: a block header made of them fails (a
// block type of -1, or a stored header whose LEN and NLEN disagree), and a
// block that took any of them as data is rejected.
std::uint64_t DeflateDecompressor::process(stream::Input& input, stream::Output& output) {
    const std::uint64_t start = output.tell();
    BitReader bits(&input, BitReader::EndPolicy::kSupplyZeros);
    std::memset(window_, 0, sizeof window_);
    position_ = 0;

    // The fixed tables are rebuilt per entry; drop them however this ends.
    struct FixedTablesRelease {
        DeflateDecompressor& owner;
        ~FixedTablesRelease() {
            owner.fixedLiterals_.reset();
            owner.fixedDistances_.reset();
            owner.fixedLiteralBits_ = 7;
            owner.fixedDistanceBits_ = 5;
        }
    } release{*this};

    bool final = false;
    while (!final) {
        if (bits.pastEnd()) truncated();
        final = bits.getBits(1) == 1;
        switch (bits.getBits(2)) {
            case kStoredBlock: storedBlock(bits, output); break;
            case kFixedBlock: fixedBlock(bits, output); break;
            case kDynamicBlock: dynamicBlock(bits, output); break;
            default: fail("bad block type in Decompressor");
        }
    }

    output.write(window_, position_);
    output.flush();
    return output.tell() - start;
}

void DeflateDecompressor::flushWindow(BitReader& bits, stream::Output& output) {
    // Never hand out bytes decoded from bits the input did not hold.
    if (bits.pastEnd()) truncated();
    output.write(window_, kWindowSize);
    position_ = 0;
}

// Format notes: a stored block starts at the next byte boundary with LEN
// and its ones' complement NLEN, both 16 bits, then LEN bytes as they are
// (RFC 1951 section 3.2.4).  A LEN of 0 is valid (zlib's sync flush emits
// one).
void DeflateDecompressor::storedBlock(BitReader& bits, stream::Output& output) {
    bits.dropBits(bits.bitCount() % 8);
    std::int32_t length = bits.getBits(16);
    std::int32_t complement = bits.getBits(16);
    if (length != (~complement & 0xFFFF)) fail("error in compressed data in Decompressor");
    if (bits.pastEnd()) truncated();
    std::uint32_t left = static_cast<std::uint32_t>(length);
    while (left != 0) {
        std::uint32_t piece = std::min(left, kWindowSize - position_);
        if (bits.readBytes(window_ + position_, piece) != piece) truncated();
        position_ += piece;
        left -= piece;
        if (position_ == kWindowSize) flushWindow(bits, output);
    }
}

// Format notes: the fixed codes of RFC 1951 section 3.2.6.  Literal/length
// symbols 286 and 287 and distance symbols 30 and 31 have codes but never
// occur in valid data; the fixed distance table holds 30 symbols only, so
// the codes of 30 and 31 decode as invalid filler codes.
void DeflateDecompressor::fixedBlock(BitReader& bits, stream::Output& output) {
    if (!fixedLiterals_) {
        unsigned lengths[kLiteralSymbols];
        for (unsigned symbol = 0; symbol < kLiteralSymbols; ++symbol) {
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        }
        HuftEntry* table = nullptr;
        huft_build(lengths, kLiteralSymbols, kFirstLengthSymbol, kLengthBase, kLengthExtra, table,
                                   fixedLiteralBits_);
        fixedLiterals_.reset(table);
        for (unsigned symbol = 0; symbol < kFixedDistanceSymbols; ++symbol) lengths[symbol] = 5;
        huft_build(lengths, kFixedDistanceSymbols, 0, kDistanceBase, kDistanceExtra, table,
                                   fixedDistanceBits_);
        fixedDistances_.reset(table);
    }
    decodeCodes(bits, output, fixedLiterals_.get(), fixedLiteralBits_, fixedDistances_.get(), fixedDistanceBits_);
}

// Format notes: a dynamic header (RFC 1951 section 3.2.7) gives HLIT,
// HDIST and HCLEN, the code length code, then HLIT + HDIST code lengths
// coded with it, where 16 repeats the previous length (0 before the first)
// and 17 and 18 give runs of zeros.  Runs may cross from the literal/length
// lengths into the distance lengths.  Every HLIT and HDIST the five-bit
// fields can hold is accepted (up to 288 and 32); the symbols beyond 285
// and 29 fail only when the data uses them.
void DeflateDecompressor::dynamicBlock(BitReader& bits, stream::Output& output) {
    const unsigned literalCount = static_cast<unsigned>(bits.getBits(5) + 257);
    const unsigned distanceCount = static_cast<unsigned>(bits.getBits(5) + 1);
    const unsigned codeLengthCount = static_cast<unsigned>(bits.getBits(4) + 4);
    unsigned lengths[kLiteralSymbols + kDistanceSymbols] = {};
    for (unsigned i = 0; i < codeLengthCount; ++i) {
        lengths[kCodeLengthOrder[i]] = static_cast<unsigned>(bits.getBits(3));
    }
    // Missing header bits came back as -1; none of them may be used.
    if (bits.pastEnd()) truncated();

    HuftEntry* table = nullptr;
    int codeLengthBits = kCodeLengthLookupBits;
    huft_build(lengths, kCodeLengthSymbols, kCodeLengthSymbols, nullptr, nullptr, table,
                               codeLengthBits);
    HuftTables codeLengthTable(table);
    // Without a code length code no length can be read.
    if (!codeLengthTable) badCode();

    const unsigned total = literalCount + distanceCount;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        const HuftEntry& entry = codeLengthTable.get()[bits.peekBits(static_cast<unsigned>(codeLengthBits))];
        // The code length code is one level (codes of at most 7 bits); a
        // filler code of an incomplete code has no symbol.
        if (entry.e > HuftEntry::kLiteral) badCode();
        bits.dropBits(entry.b);
        const unsigned symbol = entry.v.n;
        if (symbol < 16) {
            lengths[i++] = symbol;
            previous = symbol;
        } else if (symbol == 16) {
            unsigned repeat = 3 + static_cast<unsigned>(bits.getBits(2));
            if (i + repeat > total) fail("bad data (1) in Decompressor");
            while (repeat-- > 0) lengths[i++] = previous;
        } else {
            unsigned zeros = symbol == 17 ? 3 + static_cast<unsigned>(bits.getBits(3))
                                          : 11 + static_cast<unsigned>(bits.getBits(7));
            if (i + zeros > total) fail(symbol == 17 ? "bad data (2) in Decompressor" : "bad data (3) in Decompressor");
            while (zeros-- > 0) lengths[i++] = 0;
            previous = 0;
        }
    }
    if (bits.pastEnd()) truncated();
    codeLengthTable.reset();

    int literalBits = kDynamicLiteralLookupBits;
    huft_build(lengths, literalCount, kFirstLengthSymbol, kLengthBase, kLengthExtra, table,
                               literalBits);
    HuftTables literalTable(table);
    int distanceBits = kDynamicDistanceLookupBits;
    huft_build(lengths + literalCount, distanceCount, 0, kDistanceBase, kDistanceExtra, table,
                               distanceBits);
    HuftTables distanceTable(table);
    // Without a single literal/length code not even the block's end exists.
    if (!literalTable) badCode();
    decodeCodes(bits, output, literalTable.get(), literalBits, distanceTable.get(), distanceBits);
}

// Format notes: a match copies length bytes from distance bytes back
// (RFC 1951 section 3.2.5); when the distance is below the length the copy
// overlaps itself and repeats the last distance bytes.  A distance reaching
// before the entry's first byte reads the zero-filled window.  A length
// code in a block without distance codes is corrupt data.
void DeflateDecompressor::decodeCodes(BitReader& bits, stream::Output& output, const HuftEntry* literals,
                                      int literalBits, const HuftEntry* distances, int distanceBits) {
    std::uint8_t* const window = window_;
    for (;;) {
        if (fastCodes(bits, literals, literalBits, distances, distanceBits)) break;

        // One symbol the careful way: near the window's end, or near the
        // end of the bytes at hand.
        const HuftEntry& symbol = readSymbol(bits, literals, literalBits);
        if (symbol.e == HuftEntry::kLiteral) {
            window[position_++] = static_cast<std::uint8_t>(symbol.v.n);
            if (position_ == kWindowSize) flushWindow(bits, output);
            continue;
        }
        if (symbol.e == HuftEntry::kEndOfBlock) break;

        std::uint32_t length = withExtraBits(bits, symbol);
        if (distances == nullptr) badCode();
        const HuftEntry& code = readSymbol(bits, distances, distanceBits);
        std::uint32_t distance = withExtraBits(bits, code);
        std::uint32_t source = (position_ - distance) & (kWindowSize - 1);
        while (length != 0) {
            std::uint32_t piece = std::min(length, kWindowSize - std::max(source, position_));
            copyMatch(window + position_, window + source, piece, distance);
            position_ += piece;
            source = (source + piece) & (kWindowSize - 1);
            length -= piece;
            if (position_ == kWindowSize) flushWindow(bits, output);
        }
    }
    if (bits.pastEnd()) truncated();
}

// The same decoding as decodeCodes, for as long as the window has room for
// the longest match and the bit reader holds eight real input bytes ahead:
// one refill then covers a whole literal/length and distance pair (at most
// 15 + 5 + 15 + 13 bits), the window never fills, and the bits stay in
// registers.  Returns true at the end of the block.
bool DeflateDecompressor::fastCodes(BitReader& bits, const HuftEntry* literals, int literalBits,
                                    const HuftEntry* distances, int distanceBits) {
    constexpr std::uint32_t kMaxMatch = 258;
    std::uint8_t* const window = window_;
    std::uint32_t position = position_;
    BitReader::Local fast(bits);
    bool endOfBlock = false;
    while (position < kWindowSize - kMaxMatch && fast.canRefill()) {
        fast.refill();
        const HuftEntry* entry = &literals[fast.peek(static_cast<unsigned>(literalBits))];
        while (entry->e > HuftEntry::kLiteral) {
            if (entry->e == HuftEntry::kInvalid) badCode();
            fast.drop(entry->b);
            entry = &entry->v.t[fast.peek(entry->e - HuftEntry::kLinkBase)];
        }
        fast.drop(entry->b);
        if (entry->e == HuftEntry::kLiteral) {
            window[position++] = static_cast<std::uint8_t>(entry->v.n);
            continue;
        }
        if (entry->e == HuftEntry::kEndOfBlock) {
            endOfBlock = true;
            break;
        }

        std::uint32_t length = entry->v.n + fast.peek(entry->e);
        fast.drop(entry->e);
        if (distances == nullptr) badCode();
        entry = &distances[fast.peek(static_cast<unsigned>(distanceBits))];
        while (entry->e > HuftEntry::kLiteral) {
            if (entry->e == HuftEntry::kInvalid) badCode();
            fast.drop(entry->b);
            entry = &entry->v.t[fast.peek(entry->e - HuftEntry::kLinkBase)];
        }
        fast.drop(entry->b);
        std::uint32_t distance = entry->v.n + fast.peek(entry->e);
        fast.drop(entry->e);

        std::uint32_t source = (position - distance) & (kWindowSize - 1);
        if (source + length > kWindowSize) {
            // The source wraps to the window's start; the target cannot.
            std::uint32_t piece = kWindowSize - source;
            copyMatch(window + position, window + source, piece, distance);
            position += piece;
            length -= piece;
            source = 0;
        }
        copyMatch(window + position, window + source, length, distance);
        position += length;
    }
    fast.commit();
    position_ = position;
    return endOfBlock;
}

}  // namespace algorithm::zip
