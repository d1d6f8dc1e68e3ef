// ReduceDecompressor: expands Zip methods 2 to 5 ("reduced", compression
// factors 1 to 4).
//
// Reduced data is coded in two stages.  The outer stage predicts each byte
// from the byte before it: every byte value has a follower set of up to 63
// likely successors, sent at the start of the entry, and a byte that is in
// its predecessor's set costs a flag bit and a short index.  The inner stage
// runs over the byte stream so obtained: the escape byte 144 introduces a
// match (a length and a distance into the last 4 KiB at most), and 144, 0
// stands for a literal 144.
//
// Partial processing only: count is the number of bytes to produce (the
// entry's uncompressed size); the format has no end marker.
#pragma once

#include <cstdint>
#include <memory>

#include "decompressors/sliding_window.h"
#include "streams/transform.h"

namespace algorithm::zip {

class BitReader;

class ReduceDecompressor : public stream::Transform {
public:
    // factor: the compression factor, 1 to 4 (the Zip method minus 1).
    explicit ReduceDecompressor(int factor);
    ~ReduceDecompressor() override;

    using stream::Transform::process;
    std::uint64_t process(stream::Input& input, stream::Output& output,
                          std::uint64_t count) override;

    // Matches reach back 4 KiB at most; the window, which is also the
    // output buffer, is larger only so that the output gets fewer writes.
    static constexpr std::uint32_t kWindowSize = 16384;
    // The escape byte of the inner stage.
    static constexpr std::uint8_t kEscape = 144;
    static constexpr std::uint32_t kMaxFollowers = 63;

private:
    struct FollowerSet {
        std::uint8_t size;                     // number of members, 0..63
        std::uint8_t indexBits;                // bits of an index into members
        std::uint8_t members[kMaxFollowers];   // the likely successors, in order
    };

    void readFollowerSets(BitReader& bits);
    std::uint8_t nextByte(BitReader& bits, std::uint8_t previous);

    int factor_;                                // compression factor, 1..4
    std::uint8_t lengthMask_;                   // low bits of V that carry the match length
    std::uint8_t distanceShift_;                // V shifted right by this ...
    std::uint8_t distanceMask_;                 // ... and masked: the distance's high bits
    SlidingWindow<kWindowSize> window_;         // history, also the output buffer
    std::unique_ptr<FollowerSet[]> followers_;  // follower set of each byte value
};

}  // namespace algorithm::zip
