#include "decompressors/deflate_decompressor.h"

#include <algorithm>
#include <cstring>

#include "decompressors/bit_reader.h"
#include "engine/exceptions.h"
#include "streams/processor_features.h"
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
constexpr unsigned kLiteralSymbols = DeflateDecompressor::kLiteralSymbols;
constexpr unsigned kDistanceSymbols = DeflateDecompressor::kDistanceSymbols;
constexpr unsigned kFixedDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kMaxCodeLength = DeflateDecompressor::kMaxCodeLength;
// The longest match (RFC 1951 section 3.2.5); Deflate64's length symbol
// 285 reaches further, see kLengthBase64.
constexpr std::uint32_t kMaxMatch = 258;

// Length symbols 257..285 (RFC 1951 section 3.2.5); 286 and 287 can be
// given codes but mean nothing, so they decode as invalid.
constexpr std::uint16_t kLengthBase[kLiteralSymbols - kFirstLengthSymbol] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
constexpr std::uint8_t kLengthExtra[kLiteralSymbols - kFirstLengthSymbol] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
    HuftEntry::kInvalid, HuftEntry::kInvalid};

// Deflate64's length symbols: 257..284 as in Deflate, 285 a base of 3 with
// 16 extra bits (lengths 3 to 65,538) rather than the length 258.
constexpr std::uint16_t kLengthBase64[kLiteralSymbols - kFirstLengthSymbol] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3,   0,  0};
constexpr std::uint8_t kLengthExtra64[kLiteralSymbols - kFirstLengthSymbol] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16,
    HuftEntry::kInvalid, HuftEntry::kInvalid};
// The most extra bits of a length other than Deflate64's symbol 285.
constexpr unsigned kShortLengthExtraBits = 5;

// Distance symbols 0..29; 30 and 31 likewise decode as invalid.
constexpr std::uint16_t kDistanceBase[kDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 0,     0};
constexpr std::uint8_t kDistanceExtra[kDistanceSymbols] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
    HuftEntry::kInvalid, HuftEntry::kInvalid};
// Deflate64's distance symbols: 30 and 31 take 14 extra bits (distances
// 32,769 to 65,536).
constexpr std::uint16_t kDistanceBase64[kDistanceSymbols] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistanceExtra64[kDistanceSymbols] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// The order in which a dynamic header lists the code length code lengths.
constexpr std::uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

// First-level sizes that huft_build is asked for at the input's end (see
// DeflateDecompressor::symbolAtEnd).
constexpr int kFixedLiteralLookupBits = 7;
constexpr int kFixedDistanceLookupBits = 5;
constexpr int kDynamicLiteralLookupBits = 9;
constexpr int kDynamicDistanceLookupBits = 6;

// The code length code: codes of at most 7 bits, in one level.
using CodeLengthTable = InflateTable<7, kCodeLengthSymbols, 7>;

[[noreturn]] void fail(const char* message) { throw algorithm::Exception(message, kModule); }

[[noreturn]] void badCode() { fail("bad code in Decompressor"); }

// The input ended inside a block: what follows would be made-up zeros.
[[noreturn]] void truncated() { fail("unexpected end of compressed data in Decompressor"); }

// A piece that does not hold what its index claims.
[[noreturn]] void notAPiece() { fail("a piece that is no independent piece in Decompressor"); }

inline bool isInvalid(std::uint32_t entry) {
    return (entry & (InflateEntry::kLiteral | InflateEntry::kBase | InflateEntry::kLink | InflateEntry::kEndOfBlock)) ==
           0;
}

// Reads one symbol from a table and takes the bits of its code; throws on
// an invalid code.  The extra bits of a base are left to the caller.
template <typename Table>
std::uint32_t readSymbol(BitReader& bits, const Table& table) {
    std::uint32_t entry = table.entries()[bits.peekBits(Table::kRootBits)];
    if (entry & InflateEntry::kLink) {
        bits.dropBits(Table::kRootBits);
        entry = table.entries()[InflateEntry::value(entry) + bits.peekBits(InflateEntry::codeLength(entry))];
    }
    if (isInvalid(entry)) badCode();
    bits.dropBits(InflateEntry::codeLength(entry));
    return entry;
}

// The extra bits of a base entry whose code has been taken (RFC 1951
// section 3.2.5).
inline std::uint32_t extraBits(BitReader& bits, std::uint32_t entry) {
    const unsigned count = InflateEntry::taken(entry) - InflateEntry::codeLength(entry);
    const std::uint32_t value = bits.peekBits(count);
    bits.dropBits(count);
    return value;
}

inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t chunk;
    std::memcpy(&chunk, from, sizeof chunk);
    std::memcpy(to, &chunk, sizeof chunk);
}

inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t chunk[16];
    std::memcpy(chunk, from, sizeof chunk);
    std::memcpy(to, chunk, sizeof chunk);
}

// For a distance d below 8: the smallest multiple of d that is at least 8.
// Once eight bytes of a match are in place, its bytes repeat with that
// period too, and a source that far back is never overtaken by a word copy.
constexpr std::uint8_t kPatternStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

// Copies a match of length bytes (3..258) at distance bytes back to
// history + position, with the effect of a byte-by-byte copy: when the
// distance is below the length, the copy repeats the last distance bytes.
// It goes in machine words, at least 32 bytes, so it writes up to 31 bytes
// past the match and reads up to 31 past its source; a source before
// position 0 lies at the history's end, in the other window.
inline void copyMatch(std::uint8_t* history, std::uint32_t historySize, std::uint8_t* to, std::uint32_t length,
                      std::uint32_t distance) {
    std::uint8_t* const end = to + length;
    const std::uint32_t position = static_cast<std::uint32_t>(to - history);
    std::uint32_t source = position - distance;
    if (distance > position) source += historySize;
    if (source + length > historySize) {
        // A wrapped source that runs over the history's end.
        for (std::uint32_t i = 0; i < length; ++i) to[i] = history[(source + i) & (historySize - 1)];
        return;
    }
    const std::uint8_t* from = history + source;
    if (distance >= 16) {
        // Every chunk read lies wholly before the chunk it goes to, or (a
        // wrapped source) a window away from it, so it is final when read.
        copy16(to, from);
        copy16(to + 16, from + 16);
        while (to + 32 < end) {
            to += 32;
            from += 32;
            copy16(to, from);
            copy16(to + 16, from + 16);
        }
    } else if (distance >= 8) {
        copy8(to, from);
        copy8(to + 8, from + 8);
        copy8(to + 16, from + 16);
        copy8(to + 24, from + 24);
        while (to + 32 < end) {
            to += 32;
            from += 32;
            copy8(to, from);
            copy8(to + 8, from + 8);
            copy8(to + 16, from + 16);
            copy8(to + 24, from + 24);
        }
    } else if (distance == 1) {
        const std::uint64_t run = from[0] * std::uint64_t{0x0101010101010101};
        do {
            std::memcpy(to, &run, sizeof run);
            std::memcpy(to + 8, &run, sizeof run);
            std::memcpy(to + 16, &run, sizeof run);
            std::memcpy(to + 24, &run, sizeof run);
            to += 32;
        } while (to < end);
    } else {
        for (int i = 0; i < 8; ++i) to[i] = from[i];
        from = to + 8 - kPatternStep[distance];
        to += 8;
        while (to < end) {
            copy8(to, from);
            to += 8;
            from += 8;
        }
    }
}

// The same decoding as decodeCodes, for as long as the window has room for
// the longest match and the bit reader holds eight real input bytes ahead:
// one refill then covers a whole literal/length and distance pair (at most
// 15 + 5 + 15 + 13 bits) or four root literals (at most 11 bits each,
// with the next root entry still readable), the window never fills,
// and the bits stay in registers.  Returns true at the end of the block.
//
// Deflate64 (Long set) differs in two places: a length of symbol 285 takes
// up to 31 bits, after which the distance (up to 29) needs a second
// refill, so the loop keeps the bytes of two refills at hand; and such a
// length may run past the window's end, so that match is left in
// unfinished for decodeCodes, which writes the window out on the way.
template <bool Long, typename LiteralTable, typename DistanceTable>
[[gnu::always_inline]] inline bool fastLoop(BitReader& bits, std::uint8_t* history, std::uint32_t historySize,
                                            std::uint32_t& position, std::uint32_t windowEnd,
                                            const LiteralTable& literalTable, const DistanceTable& distanceTable,
                                            DeflateDecompressor::Match& unfinished) {
    constexpr unsigned kRefills = Long ? 2 : 1;
    const std::uint32_t* const literals = literalTable.entries();
    const std::uint32_t* const distances = distanceTable.entries();
    constexpr unsigned kLiteralRoot = LiteralTable::kRootBits;
    constexpr unsigned kDistanceRoot = DistanceTable::kRootBits;
    std::uint8_t* out = history + position;
    // Below this a longest match ends before the window does.
    std::uint8_t* const limit = history + windowEnd - kMaxMatch;
    BitReader::Local fast(bits);
    bool endOfBlock = false;
    auto putLiteral = [&](std::uint32_t entry) {
        *out++ = InflateEntry::literalOf(entry);
        fast.drop(InflateEntry::taken(entry));
    };
    if (out < limit && fast.canRefill(kRefills)) {
        fast.refill();
        std::uint32_t entry = literals[fast.peek(kLiteralRoot)];
        for (;;) {
            if (entry & InflateEntry::kLiteral) {
                putLiteral(entry);
                entry = literals[fast.peek(kLiteralRoot)];
                if (entry & InflateEntry::kLiteral) {
                    putLiteral(entry);
                    entry = literals[fast.peek(kLiteralRoot)];
                    if (entry & InflateEntry::kLiteral) {
                        putLiteral(entry);
                        entry = literals[fast.peek(kLiteralRoot)];
                        if (entry & InflateEntry::kLiteral) {
                            putLiteral(entry);
                            entry = literals[fast.peek(kLiteralRoot)];
                        }
                    }
                }
                if (out >= limit || !fast.canRefill(kRefills)) break;
                fast.refill();
                continue;
            }
            if (entry & InflateEntry::kLink) {
                fast.drop(kLiteralRoot);
                entry = literals[InflateEntry::value(entry) + fast.peek(InflateEntry::codeLength(entry))];
                if (entry & InflateEntry::kLiteral) {
                    putLiteral(entry);
                    if (out >= limit || !fast.canRefill(kRefills)) break;
                    fast.refill();
                    entry = literals[fast.peek(kLiteralRoot)];
                    continue;
                }
            }
            if (!(entry & InflateEntry::kBase)) {
                if (!(entry & InflateEntry::kEndOfBlock)) badCode();
                fast.drop(InflateEntry::taken(entry));
                endOfBlock = true;
                break;
            }

            // The length's code and extra bits go in one step.
            const std::uint32_t length =
                InflateEntry::value(entry) + (fast.peek(InflateEntry::taken(entry)) >> InflateEntry::codeLength(entry));
            fast.drop(InflateEntry::taken(entry));
            if constexpr (Long) {
                if (InflateEntry::taken(entry) - InflateEntry::codeLength(entry) > kShortLengthExtraBits) fast.refill();
            }
            entry = distances[fast.peek(kDistanceRoot)];
            if (!(entry & InflateEntry::kBase)) {
                if (!(entry & InflateEntry::kLink)) badCode();
                fast.drop(kDistanceRoot);
                entry = distances[InflateEntry::value(entry) + fast.peek(InflateEntry::codeLength(entry))];
                if (!(entry & InflateEntry::kBase)) badCode();
            }
            const std::uint32_t distance =
                InflateEntry::value(entry) + (fast.peek(InflateEntry::taken(entry)) >> InflateEntry::codeLength(entry));
            fast.drop(InflateEntry::taken(entry));
            if constexpr (Long) {
                if (length > kMaxMatch && out + length >= history + windowEnd) {
                    unfinished = {length, distance};
                    break;
                }
            }
            // The next symbol's entry is fetched before the copy, so that
            // the lookup overlaps it.
            std::uint8_t* const target = out;
            out += length;
            const bool more = out < limit && fast.canRefill(kRefills);
            if (more) {
                fast.refill();
                entry = literals[fast.peek(kLiteralRoot)];
            }
            copyMatch(history, historySize, target, length, distance);
            if (!more) break;
        }
    }
    fast.commit();
    position = static_cast<std::uint32_t>(out - history);
    return endOfBlock;
}

#if defined(__x86_64__) || defined(__i386__)
// The fast loop again, with BMI2's shifts and masks by any register.
template <bool Long, typename LiteralTable, typename DistanceTable>
__attribute__((target("bmi2"))) bool fastLoopBmi2(BitReader& bits, std::uint8_t* history, std::uint32_t historySize,
                                                   std::uint32_t& position, std::uint32_t windowEnd,
                                                   const LiteralTable& literalTable,
                                                   const DistanceTable& distanceTable,
                                                   DeflateDecompressor::Match& unfinished) {
    return fastLoop<Long>(bits, history, historySize, position, windowEnd, literalTable, distanceTable, unfinished);
}
#endif

}  // namespace

// Only the second window must start as zeros, which each entry sees to;
// the slack is only ever copied into bytes past a match, but is given a
// value all the same.
DeflateDecompressor::DeflateDecompressor(Variant variant)
    : variant_(variant),
      windowSize_(variant == Variant::kDeflate64 ? kWindowSize64 : kWindowSize),
      lengthBase_(variant == Variant::kDeflate64 ? kLengthBase64 : kLengthBase),
      lengthExtra_(variant == Variant::kDeflate64 ? kLengthExtra64 : kLengthExtra),
      distanceBase_(variant == Variant::kDeflate64 ? kDistanceBase64 : kDistanceBase),
      distanceExtra_(variant == Variant::kDeflate64 ? kDistanceExtra64 : kDistanceExtra),
      history_(new std::uint8_t[historySize() + kCopySlack]) {
    std::memset(history_.get() + historySize(), 0, kCopySlack);
}

// Format notes: blocks follow each other until one with BFINAL set has
// ended (RFC 1951 section 3.2.3); matches may reach into earlier blocks, so
// the history and its position live across blocks.  At the end of the
// input the bit reader supplies zero bits: a block header made of them
// fails (a block type of -1, or a stored header whose LEN and NLEN
// disagree), and a block that took any of them as data is rejected.
std::uint64_t DeflateDecompressor::process(stream::Input& input, stream::Output& output) {
    const std::uint64_t start = output.tell();
    BitReader bits(&input, BitReader::EndPolicy::kSupplyZeros);
    // Until the first window fills, a match reaching before the entry's
    // start reads the second window.
    std::memset(history_.get() + windowSize_, 0, windowSize_);
    position_ = 0;
    windowFilled_ = false;
    unfinished_ = {};
    tablesFixed_ = false;

    bool final = false;
    while (!final) {
        if (bits.pastEnd()) truncated();
        final = bits.getBits(1) == 1;
        if (final && piece_ == Piece::beforeTheLast) notAPiece();
        endTables_ = {};
        switch (bits.getBits(2)) {
            case kStoredBlock:
                // A piece before the last ends on the empty stored block its
                // writer's sync flush left, with the input.
                if (storedBlock(bits, output) && piece_ == Piece::beforeTheLast && bits.exhausted()) final = true;
                break;
            case kFixedBlock: fixedBlock(bits, output, final); break;
            case kDynamicBlock: dynamicBlock(bits, output, final); break;
            default: fail("bad block type in Decompressor");
        }
    }

    const std::uint32_t windowStart = position_ & ~(windowSize_ - 1);
    output.write(history_.get() + windowStart, position_ - windowStart);
    output.flush();
    return output.tell() - start;
}

void DeflateDecompressor::flushWindow(BitReader& bits, stream::Output& output) {
    // Never hand out bytes decoded from bits the input did not hold.
    if (bits.pastEnd()) truncated();
    output.write(history_.get() + position_ - windowSize_, windowSize_);
    if (position_ == historySize()) position_ = 0;
    windowFilled_ = true;
}

// Format notes: a stored block starts at the next byte boundary with LEN
// and its ones' complement NLEN, both 16 bits, then LEN bytes as they are
// (RFC 1951 section 3.2.4).  A LEN of 0 is valid (zlib's sync flush emits
// one).
bool DeflateDecompressor::storedBlock(BitReader& bits, stream::Output& output) {
    bits.dropBits(bits.bitCount() % 8);
    std::int32_t length = bits.getBits(16);
    std::int32_t complement = bits.getBits(16);
    if (length != (~complement & 0xFFFF)) fail("error in compressed data in Decompressor");
    if (bits.pastEnd()) truncated();
    std::uint32_t left = static_cast<std::uint32_t>(length);
    const bool empty = left == 0;
    while (left != 0) {
        const std::uint32_t end = windowEnd();
        std::uint32_t piece = std::min(left, end - position_);
        if (bits.readBytes(history_.get() + position_, piece) != piece) truncated();
        position_ += piece;
        left -= piece;
        if (position_ == end) flushWindow(bits, output);
    }
    return empty;
}

// Format notes: the fixed codes of RFC 1951 section 3.2.6.  Literal/length
// symbols 286 and 287 and distance symbols 30 and 31 have codes but never
// occur in valid data; the fixed distance code lists 30 symbols only, so
// the codes of 30 and 31 are unused code space and decode as invalid.
// Deflate64 gives 30 and 31 meanings, and its fixed code all 32.
void DeflateDecompressor::fixedBlock(BitReader& bits, stream::Output& output, bool final) {
    const unsigned fixedDistances = variant_ == Variant::kDeflate64 ? kDistanceSymbols : kFixedDistanceSymbols;
    for (unsigned symbol = 0; symbol < kLiteralSymbols; ++symbol) {
        blockLengths_[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    for (unsigned symbol = 0; symbol < fixedDistances; ++symbol) blockLengths_[kLiteralSymbols + symbol] = 5;
    literalCount_ = kLiteralSymbols;
    distanceCount_ = fixedDistances;
    if (!tablesFixed_) {
        literals_.build(blockLengths_, kLiteralSymbols, kFirstLengthSymbol, lengthBase_, lengthExtra_);
        distances_.build(blockLengths_ + kLiteralSymbols, fixedDistances, 0, distanceBase_, distanceExtra_);
        tablesFixed_ = true;
    }
    decodeCodes(bits, output, final);
}

// Format notes: a dynamic header (RFC 1951 section 3.2.7) gives HLIT,
// HDIST and HCLEN, the code length code, then HLIT + HDIST code lengths
// coded with it, where 16 repeats the previous length (0 before the first)
// and 17 and 18 give runs of zeros.  Runs may cross from the literal/length
// lengths into the distance lengths.  Every HLIT and HDIST the five-bit
// fields can hold is accepted (up to 288 and 32); the symbols beyond 285
// and 29 fail only when the data uses them.  The code length code is read
// with a peek of its longest code's length, the width it has always used,
// which matters at the input's end (see symbolAtEnd).
void DeflateDecompressor::dynamicBlock(BitReader& bits, stream::Output& output, bool final) {
    const unsigned literalCount = static_cast<unsigned>(bits.getBits(5) + 257);
    const unsigned distanceCount = static_cast<unsigned>(bits.getBits(5) + 1);
    const unsigned codeLengthCount = static_cast<unsigned>(bits.getBits(4) + 4);
    unsigned* const lengths = blockLengths_;
    std::fill(lengths, lengths + kLiteralSymbols + kDistanceSymbols, 0u);
    unsigned longest = 0;
    for (unsigned i = 0; i < codeLengthCount; ++i) {
        lengths[kCodeLengthOrder[i]] = static_cast<unsigned>(bits.getBits(3));
        longest = std::max(longest, lengths[kCodeLengthOrder[i]]);
    }
    // Missing header bits came back as -1; none of them may be used.
    if (bits.pastEnd()) truncated();

    CodeLengthTable codeLengthTable;
    // Without a code length code no length can be read.
    if (!codeLengthTable.build(lengths, kCodeLengthSymbols, kCodeLengthSymbols)) badCode();

    const unsigned total = literalCount + distanceCount;
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
        const std::uint32_t entry = codeLengthTable.entries()[bits.peekBits(longest)];
        // Unused code space of an incomplete code has no symbol.
        if (isInvalid(entry)) badCode();
        bits.dropBits(InflateEntry::codeLength(entry));
        const unsigned symbol = InflateEntry::literalOf(entry);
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
    literalCount_ = literalCount;
    distanceCount_ = distanceCount;

    tablesFixed_ = false;
    const bool anyLiteral = literals_.build(lengths, literalCount, kFirstLengthSymbol, lengthBase_, lengthExtra_);
    distances_.build(lengths + literalCount, distanceCount, 0, distanceBase_, distanceExtra_);
    // Without a single literal/length code not even the block's end exists.
    if (!anyLiteral) badCode();
    decodeCodes(bits, output, final);
}

// Format notes: at the input's end the bit reader supplies zero bits for
// what a peek asks beyond the input, and how many it has supplied decides
// whether a later header field reads as missing (-1) or as zeros, and so
// which error a truncated stream ends with.  This decoder has always
// peeked as the multi-level tables of huft_build lead it to, so within
// the last code's length of the input's end it still does, with those
// tables built for the block when first needed.  The final block's end
// code is taken from the real bits alone, since nothing is read after it.
// Deflate64, which has no such past (and whose 16 extra bits huft_build's
// entries cannot hold), reads with its own tables there too.
std::uint32_t DeflateDecompressor::symbolAtEnd(BitReader& bits, bool distance) {
    if (variant_ == Variant::kDeflate64) return distance ? readSymbol(bits, distances_) : readSymbol(bits, literals_);
    if (!endTables_.built) {
        HuftEntry* table = nullptr;
        endTables_.literalBits = tablesFixed_ ? kFixedLiteralLookupBits : kDynamicLiteralLookupBits;
        huft_build(blockLengths_, literalCount_, kFirstLengthSymbol, kLengthBase, kLengthExtra, table,
                   endTables_.literalBits);
        endTables_.literals.reset(table);
        endTables_.distanceBits = tablesFixed_ ? kFixedDistanceLookupBits : kDynamicDistanceLookupBits;
        huft_build(blockLengths_ + literalCount_, distanceCount_, 0, kDistanceBase, kDistanceExtra, table,
                   endTables_.distanceBits);
        endTables_.distances.reset(table);
        endTables_.built = true;
    }
    const HuftEntry* table = distance ? endTables_.distances.get() : endTables_.literals.get();
    // A length code in a block without distance codes.
    if (table == nullptr) badCode();
    const int lookupBits = distance ? endTables_.distanceBits : endTables_.literalBits;
    const HuftEntry* entry = &table[bits.peekBits(static_cast<unsigned>(lookupBits))];
    while (entry->e > HuftEntry::kLiteral) {
        if (entry->e == HuftEntry::kInvalid) badCode();
        bits.dropBits(entry->b);
        entry = &entry->v.t[bits.peekBits(entry->e - HuftEntry::kLinkBase)];
    }
    bits.dropBits(entry->b);
    if (entry->e == HuftEntry::kLiteral) return InflateEntry::literal(entry->v.n);
    if (entry->e == HuftEntry::kEndOfBlock) return InflateEntry::endOfBlock();
    return InflateEntry::base(entry->v.n, entry->e);
}

std::uint32_t DeflateDecompressor::literalOrLength(BitReader& bits, bool final) {
    const unsigned real = bits.holdReal(kMaxCodeLength);
    if (real >= kMaxCodeLength) return readSymbol(bits, literals_);
    if (final) {
        const std::uint32_t entry = literals_.entries()[bits.peekBits(std::min(real, LiteralTable::kRootBits))];
        if ((entry & InflateEntry::kEndOfBlock) && InflateEntry::codeLength(entry) <= real) {
            bits.dropBits(InflateEntry::codeLength(entry));
            return entry;
        }
    }
    return symbolAtEnd(bits, false);
}

std::uint32_t DeflateDecompressor::distanceCode(BitReader& bits) {
    if (bits.holdReal(kMaxCodeLength) >= kMaxCodeLength) return readSymbol(bits, distances_);
    return symbolAtEnd(bits, true);
}

// Format notes: a match copies length bytes from distance bytes back
// (RFC 1951 section 3.2.5); when the distance is below the length the copy
// overlaps itself and repeats the last distance bytes.  A distance reaching
// before the entry's first byte reads zeros.  A length code in a block
// without distance codes is corrupt data.
void DeflateDecompressor::decodeCodes(BitReader& bits, stream::Output& output, bool final) {
    std::uint8_t* const history = history_.get();
    // A piece's first window is decoded the careful way, which sees a
    // match that reaches before the piece's start.
    const bool careful = piece_ != Piece::whole;
    for (;;) {
        if (!(careful && !windowFilled_) && fastCodes(bits)) break;
        if (unfinished_.length != 0) {
            copyThroughWindows(bits, output, unfinished_.length, unfinished_.distance);
            unfinished_ = {};
            continue;
        }

        // One symbol the careful way: near a window's end, or near the end
        // of the bytes at hand.
        const std::uint32_t symbol = literalOrLength(bits, final);
        const std::uint32_t end = windowEnd();
        if (symbol & InflateEntry::kLiteral) {
            history[position_++] = InflateEntry::literalOf(symbol);
            if (position_ == end) flushWindow(bits, output);
            continue;
        }
        if (symbol & InflateEntry::kEndOfBlock) break;

        const std::uint32_t length = InflateEntry::value(symbol) + extraBits(bits, symbol);
        const std::uint32_t code = distanceCode(bits);
        const std::uint32_t distance = InflateEntry::value(code) + extraBits(bits, code);
        if (careful && !windowFilled_ && distance > position_) notAPiece();
        copyThroughWindows(bits, output, length, distance);
    }
    if (bits.pastEnd()) truncated();
}

// Format notes: a match may fill the window, and a Deflate64 match longer
// than a window fills one and reaches into the next.  Each piece up to a
// window's end goes as one word copy; what such a copy writes past the
// piece's end lands in the next window, where the following piece (or
// later output) overwrites it before anything reads it, since no distance
// reaches that far back from where the copy stands.
void DeflateDecompressor::copyThroughWindows(BitReader& bits, stream::Output& output, std::uint32_t length,
                                             std::uint32_t distance) {
    std::uint8_t* const history = history_.get();
    while (length > 0) {
        const std::uint32_t end = windowEnd();
        const std::uint32_t piece = std::min(length, end - position_);
        copyMatch(history, historySize(), history + position_, piece, distance);
        position_ += piece;
        length -= piece;
        if (position_ == end) flushWindow(bits, output);
    }
}

// The fast loop in the variant that suits this processor, decided once.
bool DeflateDecompressor::fastCodes(BitReader& bits) {
    std::uint8_t* const history = history_.get();
#if defined(__x86_64__) || defined(__i386__)
    static const bool bmi2 = processor::hasBmi2();
    if (bmi2) {
        if (variant_ == Variant::kDeflate64)
            return fastLoopBmi2<true>(bits, history, historySize(), position_, windowEnd(), literals_, distances_,
                                      unfinished_);
        return fastLoopBmi2<false>(bits, history, historySize(), position_, windowEnd(), literals_, distances_,
                                   unfinished_);
    }
#endif
    if (variant_ == Variant::kDeflate64)
        return fastLoop<true>(bits, history, historySize(), position_, windowEnd(), literals_, distances_, unfinished_);
    return fastLoop<false>(bits, history, historySize(), position_, windowEnd(), literals_, distances_, unfinished_);
}

}  // namespace algorithm::zip
