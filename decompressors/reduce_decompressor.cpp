#include "decompressors/reduce_decompressor.h"

#include <algorithm>
#include <cassert>

#include "decompressors/bit_fields.h"
#include "decompressors/bit_reader.h"
#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace algorithm::zip {

namespace {

constexpr const char* kModule = "ReduceDecompressor";

// Per compression factor: the low bits of V that carry the match length,
// and how the high bits of the distance sit above them.
struct FactorConstants {
    std::uint8_t lengthMask;
    std::uint8_t distanceShift;
    std::uint8_t distanceMask;
};
constexpr FactorConstants kFactors[4] = {
    {0x7F, 7, 0x01},
    {0x3F, 6, 0x03},
    {0x1F, 5, 0x07},
    {0x0F, 4, 0x0F},
};

// Field widths: a follower set's size, a raw byte, the flag before it.
constexpr std::uint32_t kSetSizeBits = 6;
constexpr std::uint32_t kByteBits = 8;
constexpr std::uint32_t kFlagBits = 1;

// Matches are at least this long; Len counts from here.
constexpr std::uint32_t kMinimumMatch = 3;

// Bits of an index into a follower set of the given size: 1 for sets of
// one and two members (a set of one still spends its index bit), otherwise
// the bit length of size - 1.
std::uint8_t indexBitsFor(std::uint32_t size) {
    std::uint8_t bits = 1;
    while ((1u << bits) < size) ++bits;
    return bits;
}

}  // namespace

ReduceDecompressor::ReduceDecompressor(int factor)
    : factor_(factor),
      followers_(new FollowerSet[256]()) {
    assert(factor >= 1 && factor <= 4);
    const FactorConstants& constants = kFactors[factor - 1];
    lengthMask_ = constants.lengthMask;
    distanceShift_ = constants.distanceShift;
    distanceMask_ = constants.distanceMask;
}

ReduceDecompressor::~ReduceDecompressor() = default;

// Format notes: the sets are sent for the byte values 255 down to 0, each
// as a 6-bit size followed by that many 8-bit members (APPNOTE, "Expanding
// Reduced Files").
void ReduceDecompressor::readFollowerSets(BitReader& bits) {
    for (int x = 255; x >= 0; --x) {
        FollowerSet& set = followers_[x];
        set.size = static_cast<std::uint8_t>(take(bits, kSetSizeBits, kModule));
        set.indexBits = indexBitsFor(set.size);
        for (std::uint32_t i = 0; i < set.size; ++i) {
            set.members[i] = static_cast<std::uint8_t>(take(bits, kByteBits, kModule));
        }
    }
}

// Format notes: with an empty set for the previous byte the next byte is
// sent raw; otherwise a 1 bit announces a raw byte and a 0 bit an index
// into the set.  An index beyond the set cannot come from an encoder; it is
// taken as the byte 0 rather than read outside the set.
std::uint8_t ReduceDecompressor::nextByte(BitReader& bits, std::uint8_t previous) {
    const FollowerSet& set = followers_[previous];
    if (set.size == 0 || take(bits, kFlagBits, kModule) != 0) {
        return static_cast<std::uint8_t>(take(bits, kByteBits, kModule));
    }
    std::uint32_t index = take(bits, set.indexBits, kModule);
    return index < set.size ? set.members[index] : 0;
}

// Format notes (APPNOTE, "Expanding Reduced Files"): after the escape byte
// 144, a 0 stands for the byte 144 itself; any other byte V carries the
// match length in its low bits (all ones: one more byte follows to add to
// it) and the high bits of the distance in its high bits; a last byte gives
// the low eight bits of the distance.  The follower set of every byte is
// chosen by the byte decoded before it, whatever role that byte played.
std::uint64_t ReduceDecompressor::process(stream::Input& input, stream::Output& output,
                                          std::uint64_t count) {
    std::uint64_t start = output.tell();
    BitReader bits(&input, BitReader::EndPolicy::kStop);
    readFollowerSets(bits);

    // Where the inner stage stands: at a plain byte, after the escape byte,
    // expecting the byte added to the length, or expecting the distance's
    // low byte.
    enum class State { literal, afterEscape, extraLength, distance };
    State state = State::literal;
    std::uint8_t previous = 0;  // the byte decoded last; it selects the next follower set
    std::uint32_t v = 0;        // the byte after the escape: length and distance high bits
    std::uint32_t length = 0;   // match length less the minimum
    window_.restart();
    std::uint64_t remaining = count;
    while (remaining != 0) {
        std::uint8_t b = nextByte(bits, previous);
        switch (state) {
        case State::literal:
            if (b == kEscape) {
                state = State::afterEscape;
            } else {
                window_.put(b, output);
                --remaining;
            }
            break;
        case State::afterEscape:
            if (b == 0) {
                window_.put(kEscape, output);
                --remaining;
                state = State::literal;
            } else {
                v = b;
                length = v & lengthMask_;
                state = length == lengthMask_ ? State::extraLength : State::distance;
            }
            break;
        case State::extraLength:
            length += b;
            state = State::distance;
            break;
        case State::distance: {
            std::uint32_t distance = ((v >> distanceShift_) & distanceMask_) * 256 + b + 1;
            std::uint32_t matchLength = length + kMinimumMatch;
            remaining -= std::min<std::uint64_t>(remaining, matchLength);
            window_.copy(distance, matchLength, output);
            state = State::literal;
            break;
        }
        }
        previous = b;
    }
    window_.writeRest(output);
    output.flush();
    return output.tell() - start;
}

}  // namespace algorithm::zip
