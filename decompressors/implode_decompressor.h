// ImplodeDecompressor: expands Zip method 6 ("imploded").
//
// Imploded data is a sliding-dictionary code: a flag bit tells a literal
// from a match, and literals (optionally), match lengths and match
// distances are coded with Shannon-Fano trees that the entry sends at its
// start.  Two general-purpose flag bits choose the variant: bit 1 an 8 KiB
// dictionary instead of 4 KiB, bit 2 a third tree for the literals (which
// also raises the shortest match from 2 to 3 bytes).
//
// Partial processing only: count is the number of bytes to produce (the
// entry's uncompressed size); the format has no end marker.
#pragma once

#include <cstdint>

#include "decompressors/sliding_window.h"
#include "streams/transform.h"

namespace algorithm::zip {

class BitReader;

class ImplodeDecompressor : public stream::Transform {
public:
    ImplodeDecompressor(bool literalTree, bool largeDictionary);
    ~ImplodeDecompressor() override;

    using stream::Transform::process;
    std::uint64_t process(stream::Input& input, stream::Output& output,
                          std::uint64_t count) override;

    static constexpr std::uint32_t kWindowSize = 8192;
    // Symbols of the trees.
    static constexpr std::uint32_t kLiteralSymbols = 256;
    static constexpr std::uint32_t kLengthSymbols = 64;
    static constexpr std::uint32_t kDistanceSymbols = 64;

    // A decoding table made from a tree description, and the tables of one
    // entry; they live for one process call.
    struct Tree;
    struct Trees;

private:
    void expand(BitReader& bits, const Trees& trees, stream::Output& output,
                std::uint64_t count);

    bool literalTree_;      // literals are coded with a tree (else 8 raw bits)
    bool largeDictionary_;  // 8 KiB dictionary, 7 low distance bits (else 4 KiB, 6 bits)
    SlidingWindow<kWindowSize> window_;  // history, also the output buffer
};

}  // namespace algorithm::zip
